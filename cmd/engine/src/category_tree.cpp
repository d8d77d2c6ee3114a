#include <ovelcmd/engine/category_tree.h>

#include <ovelcmd/engine/engine.h>

#include <ovelbase/Command.h>

#include "handle_table.h"

namespace ovelcmd {

namespace {

// Registers the record in the handle table for as long as it lives.
std::unique_ptr<CategoryRecord> MakeRoot() {
    auto root = std::make_unique<CategoryRecord>(L"_root_", L"ROOT");
    Handles().Add(HandleKind::Category, root.get(), Holder::None);
    return root;
}

}  // namespace

CategoryRecord::CategoryRecord(std::wstring id, std::wstring title)
    : id_(std::move(id)), title_(std::move(title)) {}

CategoryRecord::~CategoryRecord() { Handles().Remove(this); }

CategoryRecord* CategoryRecord::Child(int index) const noexcept {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)].get();
}

Command* CategoryRecord::CommandAt(int index) const noexcept {
    if (index < 0 || index >= CommandCount()) return nullptr;
    return commands_[static_cast<std::size_t>(index)];
}

CategoryRecord& RootCategory() noexcept {
    static std::unique_ptr<CategoryRecord> root = MakeRoot();
    return *root;
}

CategoryRecord* AddChildCategory(CategoryRecord& parent, std::unique_ptr<CategoryRecord> child) {
    CategoryRecord* record = child.get();
    record->parent_ = &parent;
    parent.children_.push_back(std::move(child));
    Handles().Add(HandleKind::Category, record, Holder::None);
    return record;
}

void AddCommandToCategory(CategoryRecord& category, Command* prototype) {
    category.commands_.push_back(prototype);
    if (prototype) Handles().Add(HandleKind::Prototype, prototype, Holder::None);
}

Command* FindCommandInCategory(const CategoryRecord& category, const std::wstring& name) noexcept {
    try {
        for (int i = 0; i < category.CommandCount(); ++i) {
            Command* command = category.CommandAt(i);
            if (command && command->GetCommandDesc()->GetCommandNameW() == name) return command;
        }
        for (int i = 0; i < category.ChildCount(); ++i) {
            if (Command* found = FindCommandInCategory(*category.Child(i), name)) return found;
        }
    } catch (...) {
    }
    return nullptr;
}

Command* FindCommandByName(const CategoryRecord& category, const std::wstring& name) noexcept {
    return FindCommandInCategory(category, name);
}

CategoryRecord* FindCategoryByIdIn(const CategoryRecord& parent, const std::wstring& id) noexcept {
    for (int i = 0; i < parent.ChildCount(); ++i) {
        CategoryRecord* child = parent.Child(i);
        if (child->GetId() == id) return child;
    }
    for (int i = 0; i < parent.ChildCount(); ++i) {
        if (CategoryRecord* found = FindCategoryByIdIn(*parent.Child(i), id)) return found;
    }
    return nullptr;
}

CategoryRecord* FindCategoryById(const std::wstring& id) noexcept {
    return FindCategoryByIdIn(RootCategory(), id);
}

void ClearCategoryTree(CategoryRecord& category) noexcept {
    for (Command* prototype : category.commands_) {
        if (!prototype) continue;
        Handles().Remove(prototype);
        delete prototype;
    }
    category.commands_.clear();
    for (auto& child : category.children_) ClearCategoryTree(*child);
    category.children_.clear();
}

}  // namespace ovelcmd
