// Reads of the model's and the viewers' stored values that may be missing.
#pragma once

#include <ovelbase/Property.h>

namespace osdview {

// The value of `key`, or `fallback` when the store has none.
inline int ValueOr(const Property& store, const char* key, int fallback) {
    int value = fallback;
    store.getValue(key, value);
    return value;
}

// Entry `index` of the array `key`, or `fallback`.
inline int EntryOr(const Property& store, const char* key, int index, int fallback) {
    return ValueOr(store, Property::GetArrayKey(key, index).c_str(), fallback);
}

}  // namespace osdview
