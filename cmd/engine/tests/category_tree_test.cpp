/*
 * Tests lookup, ownership and clearing in the category tree, first on a small tree of its own and
 * then on the engine's root. The small tree repeats names and ids at different depths on purpose,
 * so that a result shows which search order was used. Categories own their child records, but
 * prototypes are deleted by ClearCategoryTree and not by a record's destructor. The root tests
 * alternate changes and lookups, because a stale name index would show only in the lookup after a
 * change.
 */
#include "engine_fixture.h"

#include <ovelcmd/engine/engine.h>

#include "handle_table.h"

#include <memory>

using ovelcmd::CategoryRecord;

namespace {

// Lookups expect the name qualified by the enclosing struct, TreeCmd::A, and not the bare A given
// to SetDesc.
struct TreeCmd {
    class A : public TrackedCommand {
    public:
        A() { SetDesc(L"A"); }
    };
    class B : public TrackedCommand {
    public:
        B() { SetDesc(L"B"); }
    };
};

// R: own [B#1]; children X [A#0] -> X1 "Y" [A#1, B#2], and Y [A#2].
class CategoryTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before the first prototype is created, so that the count after clearing can be
        // compared with it.
        alive_before_ = g_alive;
        x_ = ovelcmd::AddChildCategory(root_, std::make_unique<CategoryRecord>(L"X", L"Title X"));
        y_ = ovelcmd::AddChildCategory(root_, std::make_unique<CategoryRecord>(L"Y", L"Title Y"));
        x1_ = ovelcmd::AddChildCategory(*x_, std::make_unique<CategoryRecord>(L"Y", L"X's Y"));
        ovelcmd::AddCommandToCategory(root_, b1_ = new TreeCmd::B);
        ovelcmd::AddCommandToCategory(*x_, a0_ = new TreeCmd::A);
        ovelcmd::AddCommandToCategory(*x1_, nullptr);  // empty entries are skipped
        ovelcmd::AddCommandToCategory(*x1_, a1_ = new TreeCmd::A);
        ovelcmd::AddCommandToCategory(*x1_, b2_ = new TreeCmd::B);
        ovelcmd::AddCommandToCategory(*y_, a2_ = new TreeCmd::A);
    }
    // Destroying root_ alone would leave the prototypes alive, so the tree is cleared explicitly.
    void TearDown() override { ovelcmd::ClearCategoryTree(root_); }

    int alive_before_ = 0;
    CategoryRecord root_{L"R", L"Root"};
    CategoryRecord* x_ = nullptr;
    CategoryRecord* y_ = nullptr;
    CategoryRecord* x1_ = nullptr;
    Command *a0_ = nullptr, *a1_ = nullptr, *a2_ = nullptr, *b1_ = nullptr, *b2_ = nullptr;
};

TEST_F(CategoryTreeTest, LookupIsDepthFirstOwnPrototypesFirstAndFirstMatchWins) {
    // The root's own B comes before the one deep under X. For A, the search enters X first and
    // stops at a0_, before reaching X1 or Y.
    EXPECT_EQ(ovelcmd::FindCommandByName(root_, L"TreeCmd::B"), b1_);
    EXPECT_EQ(ovelcmd::FindCommandByName(root_, L"TreeCmd::A"), a0_);
    EXPECT_EQ(ovelcmd::FindCommandByName(*x1_, L"TreeCmd::A"), a1_);
    // The search goes downwards only: Y has no B, and the one in the root above it isn't
    // considered.
    EXPECT_EQ(ovelcmd::FindCommandByName(*y_, L"TreeCmd::B"), nullptr);
}

TEST_F(CategoryTreeTest, LookupComparesNamesExactly) {
    for (const wchar_t* name : {L"treecmd::a", L"TREECMD::A", L"class TreeCmd::A", L"TreeCmd::A ", L" TreeCmd::A",
                                L"TreeCmd::", L"A", L""}) {
        EXPECT_EQ(ovelcmd::FindCommandByName(root_, name), nullptr) << name;
    }
    // The text is 12 characters long: the 10 of the name, a null and an x. A comparison that
    // stopped at the null would wrongly match.
    EXPECT_EQ(ovelcmd::FindCommandByName(root_, std::wstring(L"TreeCmd::A\0x", 12)), nullptr);
}

TEST_F(CategoryTreeTest, CategoryLookupComparesChildrenBeforeGrandchildrenAndNeverTheStart) {
    // X precedes Y and holds a child with the same id, so a plain depth-first search would return
    // x1_ here.
    EXPECT_EQ(ovelcmd::FindCategoryByIdIn(root_, L"Y"), y_);
    EXPECT_EQ(ovelcmd::FindCategoryByIdIn(*x_, L"Y"), x1_);
    EXPECT_EQ(ovelcmd::FindCategoryByIdIn(root_, L"R"), nullptr);
    EXPECT_EQ(ovelcmd::FindCategoryByIdIn(root_, L"x"), nullptr);
    EXPECT_EQ(x1_->Parent(), x_);
    EXPECT_EQ(root_.Child(1), y_);
    // Indexes outside the range, negative ones included, give null.
    EXPECT_EQ(root_.Child(2), nullptr);
    EXPECT_EQ(root_.Child(-1), nullptr);
}

TEST_F(CategoryTreeTest, ClearDeletesPrototypesAndChildrenAndInvalidatesTheirHandles) {
    const OVELCMD_CATEGORY x_handle = ovelcmd::HandleOf(x_);
    const OVELCMD_HANDLE a_handle = ovelcmd::HandleOf(a0_);
    ASSERT_NE(x_handle, 0u);
    ASSERT_EQ(OVELCMD_GetCategoryCommand(x_handle, 0), a_handle);

    ovelcmd::ClearCategoryTree(root_);

    // Covers the nested prototypes too: a subtree left out of the clearing would keep the count
    // higher.
    EXPECT_EQ(g_alive, alive_before_);
    EXPECT_EQ(root_.ChildCount(), 0);
    EXPECT_EQ(root_.CommandCount(), 0);
    // The start record itself survives with its id, which lets TearDown clear it again.
    EXPECT_EQ(root_.GetId(), L"R");
    EXPECT_EQ(ovelcmd::FindCommandByName(root_, L"TreeCmd::A"), nullptr);
    // Handles kept from before now give 0 or an empty name, although their objects are deleted.
    EXPECT_EQ(OVELCMD_GetCategoryCommandCount(x_handle), 0);
    EXPECT_EQ(OVELCMD_GetParamCount(a_handle), 0);
    EXPECT_EQ(NameOf(a_handle), L"");
}

// Lookups from the engine's root go through an index of names: every change
// of the tree, and a prototype renamed since, must be seen by the next one.
class RootLookupTest : public EngineTest {};

TEST_F(RootLookupTest, SeesEveryChangeOfTheTreeAndRenamedPrototypes) {
    CategoryRecord& root = ovelcmd::RootCategory();
    ovelcmd::CategoryRecord* debug = ovelcmd::FindCategoryById(L"Debug");
    ASSERT_NE(debug, nullptr);
    // This miss comes before the addition on purpose: an index filled by it and not renewed would
    // hide the new prototype below.
    ASSERT_EQ(ovelcmd::FindCommandByName(root, L"TreeCmd::A"), nullptr);

    Command* a = new TreeCmd::A;
    ovelcmd::AddCommandToCategory(*debug, a);
    EXPECT_EQ(ovelcmd::FindCommandByName(root, L"TreeCmd::A"), a);
    EXPECT_EQ(ovelcmd::FindPrototype(L"TreeCmd::A").get(), a);

    // A later one of the same name does not take the first one's place.
    ovelcmd::AddCommandToCategory(*debug, new TreeCmd::A);
    EXPECT_EQ(ovelcmd::FindCommandByName(root, L"TreeCmd::A"), a);

    // A category filled before it joins the tree.
    auto late = std::make_unique<CategoryRecord>(L"Late", L"Late");
    Command* b = new TreeCmd::B;
    ovelcmd::AddCommandToCategory(*late, b);
    // Filling a detached category must not show from the root; joining the tree has to bring in
    // the prototypes it already holds.
    ASSERT_EQ(ovelcmd::FindCommandByName(root, L"TreeCmd::B"), nullptr);
    ovelcmd::AddChildCategory(root, std::move(late));
    EXPECT_EQ(ovelcmd::FindCommandByName(root, L"TreeCmd::B"), b);

    // The rename goes through the description and not through a tree function, so the lookup has
    // to notice it by itself.
    b->GetCommandDesc()->SetDesc(std::wstring(L"Renamed"), L"");
    EXPECT_EQ(ovelcmd::FindCommandByName(root, L"TreeCmd::B"), nullptr);
    EXPECT_EQ(ovelcmd::FindCommandByName(root, L"Renamed"), b);
    EXPECT_EQ(ovelcmd::FindCommandByName(root, L"TreeCmd::A"), a);

    ovelcmd::ClearCategoryTree(root);
    EXPECT_EQ(ovelcmd::FindCommandByName(root, L"TreeCmd::A"), nullptr);
    EXPECT_FALSE(ovelcmd::FindPrototype(L"TestCmd::Probe"));
}

TEST(CategoryRecordTest, DestroyingARecordLeavesItsPrototypesAlive) {
    auto* prototype = new TreeCmd::A;
    {
        CategoryRecord record(L"Temp", L"Temp");
        ovelcmd::AddCommandToCategory(record, prototype);
    }
    EXPECT_EQ(prototype->GetCommandDesc()->GetCommandNameW(), L"TreeCmd::A");
    // The prototype leaves the handle table before it is deleted, so that no entry is left
    // pointing at freed memory.
    ovelcmd::Handles().Remove(prototype);
    delete prototype;
}

}  // namespace
