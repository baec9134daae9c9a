// Text between the system code page and UTF-16, both ways.
#include "fs/locale_text.h"
#include "tree_fixture.h"

#include <gtest/gtest.h>

TEST(LocaleText, SystemCodePageComesBackAsUtf16) {
    ScopedLocale locale("C.UTF-8");
    REQUIRE_LOCALE(locale, "C.UTF-8");
    EXPECT_EQ(FromSystemCodePage("DISC_01"), u"DISC_01");
    EXPECT_EQ(FromSystemCodePage("s\u00e9ance \u65e5\u672c"), u"s\u00e9ance \u65e5\u672c");
    EXPECT_EQ(FromSystemCodePage("\U0001F4BF"), u"\U0001F4BF"); // a surrogate pair
    EXPECT_EQ(FromSystemCodePage("a\xE9z"), u"a\u00e9z");       // not UTF-8: Latin-1
    EXPECT_EQ(FromSystemCodePage(""), u"");

    char back[64];
    ASSERT_TRUE(ToSystemCodePage(FromSystemCodePage("s\u00e9ance"), back, sizeof back));
    EXPECT_STREQ(back, "s\u00e9ance");
}
