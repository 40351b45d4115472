// SPDX-License-Identifier: MIT
#include <clocale>
#include <cstdlib>
#include <string>

#include <langinfo.h>

#include <gtest/gtest.h>

#include "desktop/utf8_ctype.h"

namespace {

// Checks that use_utf8_ctype gives the process a UTF-8 character type for a range of locale
// variables, and leaves the other categories tested in C. Environment and locale belong to the
// whole process, so the fixture saves four variables before each test and puts them back
// afterwards. Each table row starts again from the C locale, sets or removes its variables, and
// then makes the call.
struct LocaleCase {
    const char* name;
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    const char* ctype_after;
};

// Glibc builds C.UTF-8 in; a user's own UTF-8 spelling ("C.utf8") is kept as given.
const LocaleCase LocaleCases[] = {
    {"no locale variables at all", nullptr, nullptr, nullptr, "C.UTF-8"},
    {"LANG=C", nullptr, nullptr, "C", "C.UTF-8"},
    {"LC_ALL=POSIX overrides a UTF-8 LANG", "POSIX", nullptr, "C.utf8", "C.UTF-8"},
    {"LC_CTYPE=C", nullptr, "C", nullptr, "C.UTF-8"},
    {"a locale that is not installed", nullptr, nullptr, "xx_YY.UTF-8", "C.UTF-8"},
    {"the user's UTF-8 LANG is kept", nullptr, nullptr, "C.utf8", "C.utf8"},
    {"the user's UTF-8 LC_ALL is kept", "C.utf8", nullptr, "C", "C.utf8"},
};

void set_or_unset(const char* name, const char* value) {
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

class Locale : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "LC_NUMERIC"}) {
            const char* value = getenv(name);
            // The byte 1 marks a variable that was not set, so that one set to an empty string is
            // restored as empty, not removed.
            saved.push_back(value ? std::string(value) : std::string("\x01"));
        }
    }
    void TearDown() override {
        // Same order as in SetUp, since values are matched to names by index.
        const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG", "LC_NUMERIC"};
        for (size_t i = 0; i < saved.size(); ++i) {
            set_or_unset(names[i], saved[i] == "\x01" ? nullptr : saved[i].c_str());
        }
        setlocale(LC_ALL, "C");
    }
    std::vector<std::string> saved;
};

TEST_F(Locale, CharacterTypeEndsUpUtf8) {
    for (const LocaleCase& c : LocaleCases) {
        SCOPED_TRACE(c.name);
        setlocale(LC_ALL, "C");
        set_or_unset("LC_ALL", c.lc_all);
        set_or_unset("LC_CTYPE", c.lc_ctype);
        set_or_unset("LANG", c.lang);
        use_utf8_ctype();
        EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
        EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), c.ctype_after);
    }
}

// Only the character type moves: numbers keep being formatted in C.
TEST_F(Locale, OtherCategoriesStayC) {
    setlocale(LC_ALL, "C");
    unsetenv("LC_ALL");
    // LANG applies to a category when LC_ALL and the category's own variable are unset, so a call
    // that moved more than the character type could show up below.
    setenv("LANG", "C.utf8", 1);
    use_utf8_ctype();
    EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(setlocale(LC_COLLATE, nullptr), "C");
    EXPECT_STREQ(setlocale(LC_MESSAGES, nullptr), "C");
}

}  // namespace
