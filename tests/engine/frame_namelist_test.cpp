// Name lists: the C functions and the owning C++ handle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/namelist.h"

namespace orvane {
namespace {

using Names = std::vector<std::string>;

Names Split(const char* text) {
    NameList* list = reinterpret_cast<NameList*>(1);   // must be overwritten
    EXPECT_EQ(NameListFromText(text, &list), 1);
    OwnedNameList owned(list);
    return owned.names();
}

TEST(NameList, AddPushesCopiesAtTheFront) {
    NameList* list = nullptr;
    char name[] = "docs/a.txt";
    ASSERT_EQ(NameListAdd(&list, name), 1);
    ASSERT_EQ(NameListAdd(&list, "b"), 1);
    ASSERT_EQ(NameListAddN(&list, "c-and-more", 1), 1);
    std::strcpy(name, "changed!!!");
    EXPECT_EQ(NameListCount(list), 3u);
    EXPECT_EQ(OwnedNameList::Names(list), (Names{"c", "b", "docs/a.txt"}));
    // The name sits right after the link, in the same allocation.
    EXPECT_EQ(NameListName(list), reinterpret_cast<const char*>(list) + sizeof(NameList));
    NameListFree(list);
    NameListFree(nullptr);
    EXPECT_EQ(NameListAdd(nullptr, "x"), 0);
    EXPECT_EQ(NameListAdd(&list, nullptr), 0);
}

TEST(NameList, FromTextSplitsTypedNames) {
    struct Case {
        const char* text;
        Names names;
    };
    const Case cases[] = {
        {"a.txt b.txt", {"a.txt", "b.txt"}},
        {"  a\tb\nc\r\nd,e,,f  ", {"a", "b", "c", "d", "e", "f"}},
        {"*.txt sub/*.doc", {"*.txt", "sub/*.doc"}},
        {"\"my file.txt\" other", {"my file.txt", "other"}},
        {"\"a,b c\",d", {"a,b c", "d"}},
        {"pre\"fix mid\"post", {"prefix midpost"}},
        {"\"\" x \"\"", {"x"}},
        {"\"unterminated name, with comma", {"unterminated name, with comma"}},
        {"ÄÖÜ.txt,日本.txt", {"ÄÖÜ.txt", "日本.txt"}},
        {"", {}},
        {" , \t\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Split(c.text), c.names) << "text: " << c.text;

    NameList* list = reinterpret_cast<NameList*>(1);
    EXPECT_EQ(NameListFromText(nullptr, &list), 1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(NameListFromText("a", nullptr), 0);
}

TEST(NameList, OwnedHandle) {
    OwnedNameList names;
    EXPECT_TRUE(names.empty());
    ASSERT_TRUE(names.add("one"));
    ASSERT_TRUE(names.add(std::string_view("two-three", 3)));
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(names.names(), (Names{"two", "one"}));
    ASSERT_TRUE(names.fromText("x y"));
    EXPECT_EQ(names.names(), (Names{"x", "y"}));
    NameList* raw = names.release();
    EXPECT_TRUE(names.empty());
    names.reset(raw);   // freed by the handle (the sanitizer build checks it)
    EXPECT_EQ(names.size(), 2u);
}

}  // namespace
}  // namespace orvane
