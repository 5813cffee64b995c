// Name lists: the one-allocation-per-node lists that carry names to the
// engines. Plain C functions (the engines' callers may be C), built on
// malloc so that any caller can free what another module allocated.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/namelist.h"

namespace {

NameList* MakeNode(const char* name, std::size_t length) {
    void* raw = std::malloc(sizeof(NameList) + length + 1);
    if (!raw) return nullptr;
    auto* node = static_cast<NameList*>(raw);
    node->next = nullptr;
    char* text = reinterpret_cast<char*>(node + 1);
    if (length) std::memcpy(text, name, length);
    text[length] = '\0';
    return node;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

}  // namespace

extern "C" {

int NameListAddN(NameList** list, const char* name, std::size_t length) {
    if (!list || (!name && length)) return 0;
    NameList* node = MakeNode(name, length);
    if (!node) return 0;
    node->next = *list;
    *list = node;
    return 1;
}

int NameListAdd(NameList** list, const char* name) {
    if (!name) return 0;
    return NameListAddN(list, name, std::strlen(name));
}

void NameListFree(NameList* list) {
    while (list) {
        NameList* next = list->next;
        std::free(list);
        list = next;
    }
}

std::size_t NameListCount(const NameList* list) {
    std::size_t n = 0;
    for (; list; list = list->next) ++n;
    return n;
}

int NameListFromText(const char* text, NameList** out) {
    if (!out) return 0;
    *out = nullptr;
    if (!text) return 1;

    NameList* head = nullptr;
    NameList** tail = &head;
    std::string name;
    bool quoted = false;   // inside a pair of double quotes
    bool pending = false;  // a name has begun (possibly empty, from "")
    auto flush = [&]() -> bool {
        if (pending && !name.empty()) {
            NameList* node = MakeNode(name.data(), name.size());
            if (!node) return false;
            *tail = node;
            tail = &node->next;
        }
        name.clear();
        pending = false;
        return true;
    };
    try {
        for (const char* p = text; *p; ++p) {
            const char c = *p;
            if (c == '"') {
                quoted = !quoted;
                pending = true;
            } else if (!quoted && IsSeparator(c)) {
                if (!flush()) throw std::bad_alloc();
            } else {
                name.push_back(c);
                pending = true;
            }
        }
        if (!flush()) throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        NameListFree(head);
        return 0;
    }
    *out = head;
    return 1;
}

}  // extern "C"

// ---- The owning handle ------------------------------------------------------

namespace orvane {

bool OwnedNameList::add(std::string_view name) {
    NameList* head = head_.release();
    const int ok = NameListAddN(&head, name.data(), name.size());
    head_.reset(head);
    return ok != 0;
}

bool OwnedNameList::fromText(std::string_view text) {
    head_.reset();
    const std::string copy(text);   // the C function wants a terminated text
    NameList* list = nullptr;
    if (!NameListFromText(copy.c_str(), &list)) return false;
    head_.reset(list);
    return true;
}

std::vector<std::string> OwnedNameList::Names(const NameList* list) {
    std::vector<std::string> out;
    for (; list; list = list->next) out.emplace_back(NameListName(list));
    return out;
}

}  // namespace orvane
