// The engine's tree of command categories: its one registry of prototypes.
//
// Lookups may run on several threads while OVELCMD_Release clears the tree:
// the tree's lists are read and changed under one lock, and what a lookup
// hands on is kept alive through its handle (FindPrototype, LookupCategory).
#pragma once

#include <ovelcmd/engine/engine.h>

#include <memory>
#include <string>
#include <vector>

class Command;

namespace ovelcmd {

class CategoryRecord {
public:
    CategoryRecord(std::wstring id, std::wstring title);
    ~CategoryRecord();  // destroys the children; never the prototypes
    CategoryRecord(const CategoryRecord&) = delete;
    CategoryRecord& operator=(const CategoryRecord&) = delete;

    [[nodiscard]] const std::wstring& GetId() const noexcept { return id_; }
    [[nodiscard]] const std::wstring& GetTitle() const noexcept { return title_; }
    [[nodiscard]] CategoryRecord* Parent() const noexcept { return parent_; }

    [[nodiscard]] int ChildCount() const noexcept;
    [[nodiscard]] CategoryRecord* Child(int index) const noexcept;
    [[nodiscard]] int CommandCount() const noexcept;
    [[nodiscard]] Command* CommandAt(int index) const noexcept;

private:
    friend struct TreeAccess;

    CategoryRecord* parent_ = nullptr;
    std::wstring id_;
    std::wstring title_;
    std::vector<Command*> commands_;  // prototypes, owned by the tree (see ClearCategoryTree)
    std::vector<std::unique_ptr<CategoryRecord>> children_;
};

// The root ("_root_", "ROOT"): lives as long as the module.
CategoryRecord& RootCategory() noexcept;

// Appends `child` under `parent` and gives it a category handle.
CategoryRecord* AddChildCategory(CategoryRecord& parent, std::unique_ptr<CategoryRecord> child);
// Appends a prototype (the tree takes ownership) and gives it a handle.
void AddCommandToCategory(CategoryRecord& category, Command* prototype);

// Depth first: a record's own prototypes before its children, first match
// wins. Names compare exactly (same length, same code units).
Command* FindCommandInCategory(const CategoryRecord& category, const std::wstring& name) noexcept;
Command* FindCommandByName(const CategoryRecord& category, const std::wstring& name) noexcept;
// The same search from the root; the prototype stays alive, whatever another
// thread releases, until the result is dropped.
Found<Command> FindPrototype(const std::wstring& name) noexcept;
// All children of a record are compared before any grandchild; the record
// itself is never compared, so a search from the root never returns the root.
CategoryRecord* FindCategoryById(const std::wstring& id) noexcept;
CategoryRecord* FindCategoryByIdIn(const CategoryRecord& parent, const std::wstring& id) noexcept;

// Deletes every prototype of the subtree and removes every child; the record
// itself keeps its id and title. Handles of what was removed become invalid.
// The subtree leaves the tree at once; each object is destroyed once other
// threads' uses of it have ended.
void ClearCategoryTree(CategoryRecord& category) noexcept;

}  // namespace ovelcmd
