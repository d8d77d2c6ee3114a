/*
 * Builds the real command catalogue and compares its categories, registration blocks and
 * prototypes with a separately kept expected listing. The tests work on the engine's shared root
 * category, so the fixture builds it before each test and releases it afterwards. The listing is
 * first checked for its own size, then used to judge the order and completeness of what is
 * registered, and at last the prototypes are looked up by name and instantiated through the
 * exported functions. Rebuilding and releasing twice must both change nothing.
 */
#include "engine_fixture.h"
#include "expected_catalogue.h"

#include <ovelcmd/engine/engine.h>

#include <gmock/gmock.h>

#include <map>
#include <set>

using ovelcmd::CategoryRecord;
using ::testing::ElementsAre;

namespace {

// The real catalogue, without the fixture's test prototypes.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override { ovelcmd::BuildCommandCatalogue(); }
    void TearDown() override { OVELCMD_Release(); }

    // Keeps the children's order, which ElementsAre then compares strictly: a swapped pair fails
    // just like a missing one.
    static std::vector<std::wstring> ChildIds(const CategoryRecord& record) {
        std::vector<std::wstring> ids;
        for (int i = 0; i < record.ChildCount(); ++i) ids.push_back(record.Child(i)->GetId());
        return ids;
    }
};

// The twenty are the 3 children of the root, 12 under Department and 5 under UI; the root itself
// isn't counted.
TEST_F(CatalogueTest, CreatesTheTwentyCategoriesInOrder) {
    const CategoryRecord& root = ovelcmd::RootCategory();
    EXPECT_EQ(root.GetId(), L"_root_");
    EXPECT_EQ(root.GetTitle(), L"ROOT");
    EXPECT_THAT(ChildIds(root), ElementsAre(L"Department", L"Debug", L"UI"));
    EXPECT_THAT(ChildIds(*root.Child(0)),
                ElementsAre(L"Graphic", L"Bios", L"Sound", L"WLan", L"Lan", L"OS(API)", L"OS(Shell)", L"Tirn",
                            L"Odd", L"Power", L"FastBoot", L"Input"));
    EXPECT_THAT(ChildIds(*root.Child(2)),
                ElementsAre(L"SettingsHub", L"DisplayManager", L"MovieColorEnhancer", L"CmdDeployment", L"Settings"));
    EXPECT_EQ(root.Child(1)->ChildCount(), 0);
    EXPECT_EQ(root.CommandCount(), 0);

    const std::map<std::wstring, std::wstring> titles = {
        {L"Department", L"\uBD80\uC11C"}, {L"Debug", L"\uB514\uBC84\uAE45"}, {L"UI", L"UI \uBAA8\uB4C8"},
        {L"WLan", L"Wireless Lan"},       {L"OS(API)", L"OS(API), UAC"},      {L"Tirn", L"Tirn"},
        {L"Settings", L"Settings"}};
    // Checks a sample of titles, mostly those that differ from the id, such as WLan with "Wireless
    // Lan".
    for (const auto& [id, title] : titles) {
        CategoryRecord* record = ovelcmd::FindCategoryById(id);
        ASSERT_NE(record, nullptr) << id;
        EXPECT_EQ(record->GetTitle(), title) << id;
    }
    for (const wchar_t* id : {L"Department", L"Debug", L"UI", L"Bios"})
        EXPECT_EQ(ovelcmd::FindCategoryById(id)->CommandCount(), 0) << id;
}

TEST_F(CatalogueTest, CategoryLookupByIdFromTheRoot) {
    EXPECT_EQ(ovelcmd::FindCategoryById(L"Tirn")->Parent(), ovelcmd::FindCategoryById(L"Department"));
    EXPECT_EQ(ovelcmd::FindCategoryById(L"Settings")->Parent(), ovelcmd::FindCategoryById(L"UI"));
    // The root's own id isn't found because the search covers its descendants alone, and "tirn"
    // fails because case counts.
    for (const wchar_t* id : {L"_root_", L"Data", L"Control", L"tirn", L""})
        EXPECT_EQ(ovelcmd::FindCategoryById(id), nullptr) << id;
}

TEST_F(CatalogueTest, SecondBuildAddsNothing) {
    // SetUp has built the catalogue once already. Without a guard this call would double the
    // counts, to 6 and 24, and register the observers again.
    ovelcmd::BuildCommandCatalogue();
    EXPECT_EQ(ovelcmd::RootCategory().ChildCount(), 3);
    EXPECT_EQ(ovelcmd::FindCategoryById(L"Department")->ChildCount(), 12);
    EXPECT_EQ(ovelcmd::Processor().Monitors().GetObserverCount(), 1);
    EXPECT_EQ(ovelcmd::Processor().Observers().GetObserverCount(), 1);
}

TEST_F(CatalogueTest, EveryRegistrationBlockNamesACategory) {
    const ovelcmd::CatalogueTables tables = ovelcmd::Catalogue();
    // With 22 blocks for 20 categories, some category is filled by more than one block, so the two
    // counts need not agree.
    EXPECT_EQ(tables.category_count, 20u);
    EXPECT_EQ(tables.block_count, 22u);
    for (std::size_t i = 0; i < tables.block_count; ++i)
        EXPECT_NE(ovelcmd::FindCategoryById(tables.blocks[i].category), nullptr) << "block " << i + 1;
}

// The listing itself: 377 names in the 16 categories that hold prototypes.
TEST_F(CatalogueTest, ExpectedListingIsComplete) {
    // Guards the expected table rather than the catalogue: a name lost from the listing would
    // otherwise weaken the comparisons made with it.
    std::size_t total = 0;
    for (const ExpectedCategory& category : ExpectedCatalogue()) {
        EXPECT_NE(ovelcmd::FindCategoryById(category.id), nullptr) << category.id;
        total += category.names.size();
    }
    EXPECT_EQ(total, 377u);
}

// What the families have registered so far is the listing's order, with
// gaps only where a family is still missing; a complete catalogue is the
// listing. Every registered name is found by name, in the first category
// of search order that lists it.
TEST_F(CatalogueTest, RegisteredPrototypesFollowTheListing) {
    std::set<std::wstring> seen;
    for (const ExpectedCategory& expected : ExpectedCatalogue()) {
        SCOPED_TRACE(expected.id);
        CategoryRecord* category = ovelcmd::FindCategoryById(expected.id);
        ASSERT_NE(category, nullptr);
        // Cursor into the listing that moves only forward. With a, b, c listed and a, c
        // registered, it steps over b and ends at 3. With c, a registered, it stands at 3 after c,
        // finds no a and the assertion fails.
        std::size_t next = 0;
        for (int i = 0; i < category->CommandCount(); ++i) {
            Command* prototype = category->CommandAt(i);
            ASSERT_NE(prototype, nullptr);
            const std::wstring name = prototype->GetCommandDesc()->GetCommandNameW();
            while (next < expected.names.size() && name != expected.names[next]) ++next;
            ASSERT_LT(next, expected.names.size()) << "unexpected or out of order: " << ::testing::PrintToString(name);
            // Moves past the match, so a name registered twice needs two entries in the listing.
            ++next;
            EXPECT_EQ(prototype->GetSubjectNameW(), name);
        }
    }
    // A family that has landed in a category has landed there whole: its
    // registered names are exactly its names of the category's listing.
    auto family = [](const std::wstring& name) { return name.substr(0, name.find(L"::")); };
    // The family is the part before "::", or the whole name if there is none. If F::A is
    // registered and the listing has F::A, F::B and G::C, the expected names are F::A and F::B:
    // the missing F::B fails, while G::C is ignored until its family lands.
    for (const ExpectedCategory& expected : ExpectedCatalogue()) {
        SCOPED_TRACE(expected.id);
        CategoryRecord* category = ovelcmd::FindCategoryById(expected.id);
        std::vector<std::wstring> registered;
        std::set<std::wstring> landed;
        for (int i = 0; i < category->CommandCount(); ++i) {
            registered.push_back(category->CommandAt(i)->GetCommandDesc()->GetCommandNameW());
            landed.insert(family(registered.back()));
        }
        std::vector<std::wstring> whole;
        for (const wchar_t* name : expected.names)
            if (landed.count(family(name))) whole.push_back(name);
        EXPECT_EQ(registered, whole);
    }
    // Search order: Department's children, Debug, then UI's children.
    for (const wchar_t* id : {L"Graphic", L"Bios", L"Sound", L"WLan", L"Lan", L"OS(API)", L"OS(Shell)", L"Tirn",
                              L"Odd", L"Power", L"FastBoot", L"Input", L"Debug", L"SettingsHub", L"DisplayManager",
                              L"MovieColorEnhancer", L"CmdDeployment", L"Settings"}) {
        CategoryRecord* category = ovelcmd::FindCategoryById(id);
        for (int i = 0; i < category->CommandCount(); ++i) {
            Command* prototype = category->CommandAt(i);
            const std::wstring name = prototype->GetCommandDesc()->GetCommandNameW();
            // A repeated name resolves to the prototype met earlier, so comparing the later one
            // with the lookup's result would fail wrongly.
            if (!seen.insert(name).second) continue;
            EXPECT_EQ(ovelcmd::FindCommandByName(ovelcmd::RootCategory(), name), prototype) << id;
            OVELCMD_HANDLE instance = OVELCMD_GetCommand(name.c_str());
            EXPECT_NE(instance, 0u) << ::testing::PrintToString(name);
            // The instance is separate from the prototype in the catalogue and has to be deleted
            // here.
            OVELCMD_DeleteCommand(instance);
        }
    }
}

TEST_F(CatalogueTest, ReleaseEmptiesTheTreeOnce) {
    // Taken while the record still exists; after the release, the old handle must answer 0 instead
    // of reaching a deleted record.
    const OVELCMD_CATEGORY tirn = ovelcmd::HandleOf(ovelcmd::FindCategoryById(L"Tirn"));
    OVELCMD_Release();
    EXPECT_EQ(ovelcmd::RootCategory().ChildCount(), 0);
    EXPECT_EQ(OVELCMD_GetChildCategoryCount(OVELCMD_GetRootCategory()), 0);
    EXPECT_EQ(OVELCMD_GetCategoryCommandCount(tirn), 0);
    EXPECT_EQ(ovelcmd::Processor().Monitors().GetObserverCount(), 0);
    // A second release must be harmless. The fixture relies on that too, as TearDown releases once
    // more after this test.
    OVELCMD_Release();
    EXPECT_EQ(ovelcmd::RootCategory().ChildCount(), 0);
}

}  // namespace
