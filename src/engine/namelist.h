// Owning C++ handle of a NameList, for the engines' callers.
//
//   OwnedNameList names;
//   if (!names.add("docs/a.txt")) ...   // no memory
//   request.names = names.get();
//   ...                                 // the list is freed with `names`
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/orvane_engine.h"

namespace orvane {

struct NameListDeleter {
    void operator()(NameList* list) const noexcept { NameListFree(list); }
};

class OwnedNameList {
public:
    OwnedNameList() = default;
    // Takes ownership of a list built by the C functions.
    explicit OwnedNameList(NameList* list) : head_(list) {}

    // Pushes a copy of the name at the front; false when there is no memory.
    bool add(std::string_view name);

    // Replaces the list by the names of a typed text (NameListFromText);
    // false when there is no memory (the list is then empty).
    bool fromText(std::string_view text);

    NameList* get() const { return head_.get(); }
    NameList* release() { return head_.release(); }
    void reset(NameList* list = nullptr) { head_.reset(list); }
    bool empty() const { return !head_; }
    std::size_t size() const { return NameListCount(head_.get()); }

    // The names from the first node to the last.
    std::vector<std::string> names() const { return Names(head_.get()); }
    static std::vector<std::string> Names(const NameList* list);

private:
    std::unique_ptr<NameList, NameListDeleter> head_;
};

}  // namespace orvane
