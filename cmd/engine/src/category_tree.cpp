#include <ovelcmd/engine/category_tree.h>

#include <ovelcmd/engine/engine.h>

#include <ovelbase/Command.h>

#include "handle_table.h"

#include <ovel/trace.h>

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ovelcmd {

namespace {

SRWLOCK g_tree_lock = SRWLOCK_INIT;

class SharedTreeLock {
public:
    SharedTreeLock() noexcept { ::AcquireSRWLockShared(&g_tree_lock); }
    ~SharedTreeLock() { ::ReleaseSRWLockShared(&g_tree_lock); }
    SharedTreeLock(const SharedTreeLock&) = delete;
    SharedTreeLock& operator=(const SharedTreeLock&) = delete;
};

class ExclusiveTreeLock {
public:
    ExclusiveTreeLock() noexcept { ::AcquireSRWLockExclusive(&g_tree_lock); }
    ~ExclusiveTreeLock() { ::ReleaseSRWLockExclusive(&g_tree_lock); }
    ExclusiveTreeLock(const ExclusiveTreeLock&) = delete;
    ExclusiveTreeLock& operator=(const ExclusiveTreeLock&) = delete;
};

// The root's prototypes by name, the first in search order for each, so that
// finding a command touches one entry, not every prototype of the tree.
// Built on the first search after the tree changed. A command's name is its
// class name, set when it is made; a hit is checked against it all the same,
// and a name not indexed is searched for the long way.
std::mutex g_index_lock;  // taken inside the tree lock
bool g_index_built = false;
std::unordered_map<std::wstring, Command*> g_index;

void DropIndex() noexcept {
    std::lock_guard<std::mutex> guard(g_index_lock);
    g_index_built = false;
    g_index.clear();
}

// Registers the record in the handle table for as long as it lives.
std::unique_ptr<CategoryRecord> MakeRoot() {
    auto root = std::make_unique<CategoryRecord>(L"_root_", L"ROOT");
    Handles().Add(HandleKind::Category, root.get(), Holder::None);
    return root;
}

}  // namespace

// The walks, for callers that hold the tree lock (it is not re-entered).
struct TreeAccess {
    static Command* FindCommand(const CategoryRecord& category, const std::wstring& name) {
        for (Command* command : category.commands_) {
            if (command && command->GetCommandDesc()->GetCommandNameW() == name) return command;
        }
        for (const auto& child : category.children_) {
            if (Command* found = FindCommand(*child, name)) return found;
        }
        return nullptr;
    }

    static void IndexCommands(const CategoryRecord& category, std::unordered_map<std::wstring, Command*>& index) {
        for (Command* command : category.commands_) {
            if (command) index.emplace(command->GetCommandDesc()->GetCommandNameW(), command);  // first one stays
        }
        for (const auto& child : category.children_) IndexCommands(*child, index);
    }

    // FindCommand from the root, through the index. Under the shared tree lock.
    static Command* FindFromRoot(const std::wstring& name) {
        {
            std::lock_guard<std::mutex> guard(g_index_lock);
            if (!g_index_built) {
                g_index.clear();
                try {
                    IndexCommands(RootCategory(), g_index);
                    g_index_built = true;
                } catch (...) {
                    ovel::Trace(L"Command tree: the command index was not built (exception)\n");
                    g_index.clear();
                }
            }
            if (g_index_built) {
                auto found = g_index.find(name);
                if (found != g_index.end()) {
                    if (found->second->GetCommandDesc()->GetCommandNameW() == name) return found->second;
                    g_index_built = false;  // renamed since: indexed afresh next time
                }
            }
        }
        // Not indexed under that name: the long way, which also finds a
        // prototype renamed since.
        return FindCommand(RootCategory(), name);
    }

    static CategoryRecord* FindCategory(const CategoryRecord& parent, const std::wstring& id) {
        for (const auto& child : parent.children_) {
            if (child->GetId() == id) return child.get();
        }
        for (const auto& child : parent.children_) {
            if (CategoryRecord* found = FindCategory(*child, id)) return found;
        }
        return nullptr;
    }

    // Takes the record's own lists out of the tree.
    static void Detach(CategoryRecord& category, std::vector<Command*>& prototypes,
                       std::vector<std::unique_ptr<CategoryRecord>>& children) noexcept {
        prototypes.swap(category.commands_);
        children.swap(category.children_);
        DropIndex();
    }

    static void AddChild(CategoryRecord& parent, std::unique_ptr<CategoryRecord> child) {
        child->parent_ = &parent;
        parent.children_.push_back(std::move(child));
        DropIndex();
    }

    static void AddCommand(CategoryRecord& category, Command* prototype) {
        category.commands_.push_back(prototype);
        DropIndex();
    }
};

CategoryRecord::CategoryRecord(std::wstring id, std::wstring title)
    : id_(std::move(id)), title_(std::move(title)) {}

CategoryRecord::~CategoryRecord() { Handles().Remove(this); }

int CategoryRecord::ChildCount() const noexcept {
    SharedTreeLock lock;
    return static_cast<int>(children_.size());
}

CategoryRecord* CategoryRecord::Child(int index) const noexcept {
    SharedTreeLock lock;
    if (index < 0 || static_cast<std::size_t>(index) >= children_.size()) return nullptr;
    return children_[static_cast<std::size_t>(index)].get();
}

int CategoryRecord::CommandCount() const noexcept {
    SharedTreeLock lock;
    return static_cast<int>(commands_.size());
}

Command* CategoryRecord::CommandAt(int index) const noexcept {
    SharedTreeLock lock;
    if (index < 0 || static_cast<std::size_t>(index) >= commands_.size()) return nullptr;
    return commands_[static_cast<std::size_t>(index)];
}

CategoryRecord& RootCategory() noexcept {
    static std::unique_ptr<CategoryRecord> root = MakeRoot();
    return *root;
}

CategoryRecord* AddChildCategory(CategoryRecord& parent, std::unique_ptr<CategoryRecord> child) {
    CategoryRecord* record = child.get();
    {
        ExclusiveTreeLock lock;
        TreeAccess::AddChild(parent, std::move(child));
    }
    Handles().Add(HandleKind::Category, record, Holder::None);
    return record;
}

void AddCommandToCategory(CategoryRecord& category, Command* prototype) {
    {
        ExclusiveTreeLock lock;
        TreeAccess::AddCommand(category, prototype);
    }
    if (prototype) Handles().Add(HandleKind::Prototype, prototype, Holder::None);
}

Command* FindCommandInCategory(const CategoryRecord& category, const std::wstring& name) noexcept {
    try {
        SharedTreeLock lock;
        if (&category == &RootCategory()) return TreeAccess::FindFromRoot(name);
        return TreeAccess::FindCommand(category, name);
    } catch (...) {
        ovel::Trace(L"FindCommandInCategory: the command was not looked up (exception)\n");
    }
    return nullptr;
}

Command* FindCommandByName(const CategoryRecord& category, const std::wstring& name) noexcept {
    return FindCommandInCategory(category, name);
}

Found<Command> FindPrototype(const std::wstring& name) noexcept {
    try {
        SharedTreeLock lock;
        Command* prototype = TreeAccess::FindFromRoot(name);
        if (!prototype) return {};
        // Begun while the prototype is still in the tree: a release removes
        // it from the tree first and destroys it after this use.
        const std::uint32_t handle = Handles().HandleOf(prototype);
        return {handle, static_cast<Command*>(Handles().BeginUse(handle, false, true, false))};
    } catch (...) {
        ovel::Trace(L"Command tree: the prototype was not looked up (exception)\n");
    }
    return {};
}

CategoryRecord* FindCategoryByIdIn(const CategoryRecord& parent, const std::wstring& id) noexcept {
    try {
        SharedTreeLock lock;
        return TreeAccess::FindCategory(parent, id);
    } catch (...) {
        ovel::Trace(L"FindCategoryByIdIn: the category was not looked up (exception)\n");
    }
    return nullptr;
}

CategoryRecord* FindCategoryById(const std::wstring& id) noexcept {
    return FindCategoryByIdIn(RootCategory(), id);
}

void ClearCategoryTree(CategoryRecord& category) noexcept {
    std::vector<Command*> prototypes;
    std::vector<std::unique_ptr<CategoryRecord>> children;
    {
        ExclusiveTreeLock lock;
        TreeAccess::Detach(category, prototypes, children);
    }
    // Outside the lock: removing an entry waits for other threads' uses,
    // and those threads may need the lock to end them.
    for (Command* prototype : prototypes) {
        if (!prototype) continue;
        Handles().Remove(prototype);
        delete prototype;
    }
    for (auto& child : children) ClearCategoryTree(*child);
    // Each record goes once no other thread uses it.
    children.clear();
}

}  // namespace ovelcmd
