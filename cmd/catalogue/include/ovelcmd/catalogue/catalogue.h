// The command catalogue: the categories and every prototype a client can get.
#pragma once

#include <cstddef>
#include <initializer_list>

class Command;

namespace ovelcmd {

using PrototypeFactory = Command* (*)();

template <typename T>
Command* MakePrototype() {
    return new T;
}

struct CategorySpec {
    const wchar_t* id;
    const wchar_t* title;
    const wchar_t* parent;  // null: under the root
};

// One run of registrations into one category.
struct RegistrationBlock {
    const wchar_t* category;
    std::initializer_list<PrototypeFactory> prototypes;
};

struct CatalogueTables {
    const CategorySpec* categories;
    std::size_t category_count;
    const RegistrationBlock* blocks;
    std::size_t block_count;
};
[[nodiscard]] CatalogueTables Catalogue() noexcept;

// Runs once per load at attach: log clean-up, relays attached, COM joined,
// then the categories and the prototypes. Does nothing while built.
void BuildCommandCatalogue() noexcept;

}  // namespace ovelcmd
