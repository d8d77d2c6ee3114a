/*
 * Builds the list of display combinations that the user can step through for the connected set.
 * The code in m_nConnectedDisplay selects a row of a fixed table, and the row is copied into the
 * changer's m_nToggle with its length in m_nMaxIndex. Model, edition and profile mode then adjust
 * the result, so the table must be built again when one of these or the connected set changes.
 */
#include <ovelcmd/display/display_changer.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace ovelcmd::display {
namespace {

// The starter count keeps the front of the list, so the order of entries matters: row 3 with a
// count of 3 keeps 1, 2 and 3 and drops 0x103.
struct ToggleRow {
    int connected;
    std::initializer_list<int> list;
    int starter;  // entries kept on a Starter edition
};

// Codes from 0x100 up are the extended form of a combination, as DisplayModeTarget builds them:
// 0x132 is 0x100 plus 50.
const ToggleRow kToggleRows[] = {
    {1, {1}, 1},
    {2, {2}, 1},
    {3, {1, 2, 3, 0x103}, 3},
    {4, {4}, 1},
    {5, {1, 4, 5, 0x105}, 3},
    {6, {2, 4}, 2},
    {7, {1, 2, 4, 3, 5, 0x103, 0x105}, 5},
    {8, {8}, 1},
    {9, {1, 8, 9, 0x109}, 3},
    {10, {2, 8}, 2},
    {11, {1, 2, 8, 3, 9, 0x103, 0x109}, 5},
    {12, {4, 8}, 2},
    {13, {1, 4, 8, 5, 9, 0x105, 0x109}, 5},
    {14, {2, 4, 8}, 3},
    {15, {1, 2, 4, 8, 3, 5, 9, 0x103, 0x105, 0x109}, 7},
    {16, {16}, 1},
    {17, {1, 16, 17, 0x111}, 3},
    {18, {1, 2, 16, 3, 17, 0x103, 0x111}, 5},
    {19, {1, 4, 16, 5, 17, 0x105, 0x111}, 5},
    {20, {1, 8, 16, 9, 17, 0x109, 0x111}, 5},
    {21, {1, 2, 8, 16, 3, 9, 17, 0x103, 0x109, 0x111}, 7},
    {22, {1, 2, 4, 16, 3, 5, 17, 0x103, 0x105, 0x111}, 7},
    {23, {1, 4, 8, 16, 5, 9, 17, 0x105, 0x109, 0x111}, 7},
    {24, {1, 2, 4, 8, 16, 3, 5, 9, 17, 0x103, 0x105, 0x109, 0x111}, 10},
    {25, {1, 43, 25, 0x119}, 3},
    {26, {1, 43, 2, 25, 3, 0x119, 0x103}, 7},
    {27, {1, 43, 8, 25, 9, 0x119, 0x109}, 7},
    {29, {1, 43, 16, 25, 17, 0x119, 0x111}, 7},
    {30, {1, 43, 2, 8, 25, 3, 9, 0x119, 0x103, 0x109}, 7},
    {50, {1, 49, 50, 0x132}, 3},
    {51, {1, 2, 49, 3, 50, 0x103, 0x132}, 5},
    {52, {1, 8, 49, 9, 50, 0x109, 0x132}, 5},
    {53, {1, 4, 49, 5, 50, 0x105, 0x132}, 5},
    {54, {1, 49, 16, 50, 17, 0x132, 0x111}, 5},
    {55, {1, 43, 49, 25, 50, 0x119, 0x132}, 5},
    {56, {1, 2, 8, 49, 3, 9, 50, 0x103, 0x109, 0x132}, 7},
    {57, {1, 2, 4, 49, 3, 5, 50, 0x103, 0x105, 0x132}, 7},
    {58, {1, 2, 49, 16, 3, 50, 17, 0x103, 0x132, 0x111}, 7},
    {59, {1, 2, 43, 49, 3, 25, 50, 0x103, 0x119, 0x132}, 7},
    {kDockedThreeDisplays, {0, 1, 2, 3}, 4},
};

// Models 1 and 3 offer the panel and the clone with a CRT only.
const std::initializer_list<int> kCrtListOfSmallModels = {1, 3};

}  // namespace

void BuildDisplayToggleTable(CDisplayChanger& changer) {
    const MachineFacts& facts = changer.Facts();
    const int code = changer.m_nConnectedDisplay;
    const ToggleRow* row = nullptr;
    for (const ToggleRow& r : kToggleRows) {
        if (r.connected == code) {
            row = &r;
            break;
        }
    }
    // Clearing first keeps entries of a longer previous list from staying behind a shorter one.
    std::fill(std::begin(changer.m_nToggle), std::end(changer.m_nToggle), 0);
    if (!row) {
        // A set without a list of its own toggles to itself (0: nothing to switch).
        changer.m_nToggle[0] = code;
        changer.m_nMaxIndex = 1;
    } else if (code == 3 && (facts.pcModel == 1 || facts.pcModel == 3)) {
        std::copy(kCrtListOfSmallModels.begin(), kCrtListOfSmallModels.end(), changer.m_nToggle);
        changer.m_nMaxIndex = 2;
    } else {
        std::copy(row->list.begin(), row->list.end(), changer.m_nToggle);
        changer.m_nMaxIndex = static_cast<int>(row->list.size());
        // Only the count shrinks; the dropped entries stay in the array beyond m_nMaxIndex.
        if (facts.starter) changer.m_nMaxIndex = std::min(changer.m_nMaxIndex, row->starter);
    }
    // The profile entry goes right behind the last valid one, over a dropped entry if there is
    // one. The longest row, 24, has 13 entries, so the entry lands at index 13 and the count
    // becomes 14.
    if (changer.m_bProfileModeOn && changer.m_nMaxIndex < 14) changer.m_nToggle[changer.m_nMaxIndex++] = kProfileEntry;
}

}  // namespace ovelcmd::display
