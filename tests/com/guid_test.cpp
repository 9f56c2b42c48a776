/*
 * Checks that com::Guid parses and prints GUID text, and that com::Object finds interfaces and
 * counts references. Guid::parse is constexpr, so each interface id is a compile-time constant and
 * a static_assert can check parsed fields. The interfaces chain through their Base aliases from
 * IMore to IThing to com::IUnknown, while IOther stands apart. This lets the object test show that
 * a query finds an interface's bases but not an unrelated interface.
 */
#include <gtest/gtest.h>

#include "com/guid.h"
#include "com/unknown.h"

namespace {

TEST(ComGuid, ParsesBracedAndBareFormsAndWritesTheBracedUpperCaseForm) {
    constexpr com::Guid braced = com::Guid::parse("{6f1d2c3b-7a4e-4b8d-9c2f-0e1a2b3c4d5e}");
    // data4[7] is the last byte of the final group, so 5e is read case-insensitively and stored as
    // 0x5E.
    static_assert(braced.data1 == 0x6F1D2C3B && braced.data2 == 0x7A4E && braced.data4[7] == 0x5E);
    EXPECT_EQ(braced, com::Guid::parse("6F1D2C3B-7A4E-4B8D-9C2F-0E1A2B3C4D5E"));
    EXPECT_EQ(braced.text(), "{6F1D2C3B-7A4E-4B8D-9C2F-0E1A2B3C4D5E}");
}

TEST(ComGuid, RejectsMalformedText) {
    // The cases are empty text, a missing closing brace, digits with no dashes, and the non-hex
    // digit G in the last group.
    for (const char* bad : {"", "{6F1D2C3B-7A4E-4B8D-9C2F-0E1A2B3C4D5E", "6F1D2C3B7A4E4B8D9C2F0E1A2B3C4D5E0000",
                            "{6F1D2C3B-7A4E-4B8D-9C2F-0E1A2B3C4D5G}"}) {
        EXPECT_THROW(com::Guid::parse(bad), com::Error) << bad;
    }
}

class IThing : public com::IUnknown {
public:
    using Base = com::IUnknown;
    static constexpr com::Guid iid = com::Guid::parse("{11111111-0000-0000-0000-000000000001}");
    virtual int value() = 0;
};

class IMore : public IThing {
public:
    using Base = IThing;
    static constexpr com::Guid iid = com::Guid::parse("{11111111-0000-0000-0000-000000000002}");
};

class IOther : public com::IUnknown {
public:
    using Base = com::IUnknown;
    static constexpr com::Guid iid = com::Guid::parse("{11111111-0000-0000-0000-000000000003}");
};

// Object<IMore> supplies the counting and the queries for IMore and, through the Base chain,
// IThing and IUnknown; Thing only adds value().
class Thing final : public com::Object<IMore> {
public:
    int value() override { return 7; }
};

TEST(ComObject, FindsItsInterfacesAndBasesCountsReferencesAndDeletesItself) {
    // live_objects is a global count, so the test compares against this baseline rather than
    // against zero.
    const long before = com::live_objects();
    {
        const com::Ptr<Thing> thing = com::make<Thing>();
        EXPECT_EQ(com::live_objects(), before + 1);
        const com::Ptr<IThing> base = thing.query<IThing>();
        ASSERT_TRUE(base);
        EXPECT_EQ(base->value(), 7);
        EXPECT_TRUE(thing.query<com::IUnknown>());
        EXPECT_FALSE(thing.query<IOther>());
        // Three references now: thing, base and the one about to be added.
        EXPECT_EQ(thing->add_ref(), 3u);
        // Dropping the extra reference brings the count back to two, so leaving the scope releases
        // both and deletes the object, which the last check sees.
        thing->release();
    }
    EXPECT_EQ(com::live_objects(), before);
}

}  // namespace
