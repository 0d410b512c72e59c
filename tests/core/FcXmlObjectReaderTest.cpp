/*
 * Checks how object trees are read from XML text, first from memory and then from files with
 * includes. The reader walks the elements in the order the class asks for its members, passes over
 * what does not fit with a warning, and resolves object numbers to new objects, earlier ones or
 * null. Errors that end a read return null, leave a message with file and line in the report, and
 * destroy what was made. The fixtures count live objects and PostLoad calls, so a leak or a double
 * call shows.
 */
#include "core/objectfile/FcXmlObjectReader.h"

#include "FakeFileVolume.h"
#include "tests/support/XmlTestObjects.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/FcObjectFileChain.h"
#include "core/objectfile/FcXmlTokenizer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The start tag is left open so that ReadRoot can close it and put elements inside. The root takes
// object number 1, so new objects within it count from 2.
const char* const kRootStart = "<p_root type=\"FiObject*\" index=\"1\" module=\"FTestObjects\" class=\"tAllFields\"";

// Reads objects from text in memory and keeps the report of the latest read. Objects a test leaves
// behind are destroyed in TearDown, so the live counts of later tests start from zero.
class FcXmlObjectReaderTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        tbObject::DestroyAll();
    }

    // The report is replaced before each read, so counts and messages belong to that read alone.
    // The name given here is the one that opens the error messages. A class passed as expected
    // must be tAllFields or derived from it, because the result is cast without a check.
    tAllFields* Read(const std::string& text, FiClass* expected = tAllFields::GetStaticClass())
    {
        report = FsXmlLoadReport();
        FcMemoryInputFile file(text.data(), static_cast<u32>(text.size()));
        return static_cast<tAllFields*>(ReadXmlObject(expected, &file, report, "test.xml"));
    }

    // A root object with the given elements inside.
    tAllFields* ReadRoot(const std::string& inside)
    {
        return Read(std::string(kRootStart) + ">" + inside + "</p_root>");
    }

    FsXmlLoadReport report;
};

// One scalar read through the reader from <p_root type="TYPE">TEXT</p_root>,
// printed; "kept" when the reader stored nothing.
std::string ReadScalar(const char* type, const char* text)
{
    const std::string file = std::string("<p_root type=\"") + type + "\">" + text + "</p_root>";
    FcMemoryInputFile input(file.data(), static_cast<u32>(file.size()));
    FcXmlTokenizer tokens(&input);
    // The root element serves as the scalar itself, so a value is asked for at once, with no
    // object or field name before it.
    FcXmlObjectReader reader(&tokens, "scalar.xml");
    char out[64] = "kept";
    const std::string t = type;
    if (t == "FtInt8") {
        // 99 marks a value the reader did not touch. A case that really stored 99 would be
        // reported as kept, so the tables must not use that number.
        s8 v = 99;
        reader.Int8(&v);
        if (v != 99) std::snprintf(out, sizeof out, "%d", v);
    } else if (t == "FtInt16") {
        s16 v = 99;
        reader.Int16(&v);
        if (v != 99) std::snprintf(out, sizeof out, "%d", v);
    } else if (t == "FtInt32") {
        s32 v = 99;
        reader.Int32(&v);
        if (v != 99) std::snprintf(out, sizeof out, "%d", v);
    } else if (t == "FtNat8") {
        u8 v = 99;
        reader.Nat8(&v);
        if (v != 99) std::snprintf(out, sizeof out, "%u", v);
    } else if (t == "FtNat16") {
        u16 v = 99;
        reader.Nat16(&v);
        if (v != 99) std::snprintf(out, sizeof out, "%u", v);
    } else if (t == "FtNat32") {
        u32 v = 99;
        reader.Nat32(&v);
        if (v != 99) std::snprintf(out, sizeof out, "%u", v);
    } else if (t == "FtBool") {
        // A bool has no spare value to mark it as untouched, so an unread one shows as false.
        bool v = false;
        reader.Bool(&v);
        std::snprintf(out, sizeof out, "%s", v ? "true" : "false");
    } else if (t == "FtFloat32") {
        float v = 99;
        reader.Float32(&v);
        // Nine significant digits are enough to tell any two floats apart, and seventeen do the
        // same for doubles below.
        if (v != 99) std::snprintf(out, sizeof out, "%.9g", static_cast<double>(v));
    } else {
        double v = 99;
        reader.Float64(&v);
        if (v != 99) std::snprintf(out, sizeof out, "%.17g", v);
    }
    // Limiting a number to its range counts as a successful read, so the reader may not be in a
    // failed state here.
    EXPECT_FALSE(reader.Failed()) << type << " " << text << ": " << reader.FailReason();
    return out;
}

} // namespace

TEST_F(FcXmlObjectReaderTest, RootWithoutFieldsIsNamedAfterItsClass)
{
    // Module names are matched without regard to case.
    for (const char* module : {"FCore", "fcore"}) {
        const std::string text = std::string("<p_root type=\"FiObject*\" index=\"1\" module=\"") + module +
                                 "\" class=\"tAllFields\"/>";
        tAllFields* thing = Read(text);
        ASSERT_NE(thing, nullptr) << module;
        // With no name attribute, the object takes the name of its class, and members without an
        // element keep their defaults.
        EXPECT_STREQ(thing->GetName().GetChars(), "tAllFields");
        EXPECT_EQ(thing->ratio, 0.5f);
        EXPECT_EQ(thing->post_loads, 1u);
        EXPECT_TRUE(report.message.IsEmpty());
        EXPECT_EQ(report.warnings, 0u);
        thing->Destroy();
    }
}

TEST_F(FcXmlObjectReaderTest, ScalarsAreLimitedToTheirRange)
{
    struct Case {
        const char* type;
        const char* text;
        const char* stored;
    };
    // Values beyond a type's range stop at its nearest end: -40000 becomes -32768 as an FtInt16.
    // Negative text for an unsigned type wraps to a large number first, so -1 ends at the top of
    // the range, 255 for FtNat8. A leading 0x means hexadecimal and a leading 0 octal, which makes
    // 010 equal 8. Infinity is kept, while a finite number too large for the type becomes its
    // largest finite value.
    const Case cases[] = {
        {"FtInt16", "-40000", "-32768"},
        {"FtInt16", "40000", "32767"},
        {"FtInt8", "200", "127"},
        {"FtInt8", "-200", "-128"},
        {"FtNat8", "300", "255"},
        {"FtNat8", "-1", "255"},
        {"FtNat16", "70000", "65535"},
        {"FtBool", "2", "true"},
        {"FtBool", "0", "false"},
        {"FtNat32", "-1", "4294967295"},
        {"FtInt32", "3000000000", "2147483647"},
        {"FtInt32", "-3000000000", "-2147483648"},
        {"FtInt32", " 0x7f\n", "127"},
        {"FtInt32", "010", "8"},
        {"FtFloat32", "1e39", "3.40282347e+38"},
        {"FtFloat32", "-1e39", "-3.40282347e+38"},
        {"FtFloat32", "inf", "inf"},
        {"FtFloat32", "1e-50", "0"},
        {"FtFloat64", "1e400", "1.7976931348623157e+308"},
        {"FtFloat64", "-2.5e-3", "-0.0025000000000000001"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadScalar(c.type, c.text), c.stored) << c.type << " " << c.text;
    }
}

TEST_F(FcXmlObjectReaderTest, ValuesOfAnotherTypeOrNameArePassedOver)
{
    tAllFields* thing = ReadRoot("<delta type=\"FtFloat32\">1.5</delta>"
                                "<nothing type=\"FtInt32\"><deep><deeper/></deep></nothing>"
                                "<count type=\"FtNat32\">7</count>"
                                "<position type=\"FcVector\"><x type=\"FtFloat32\">1</x>"
                                "<z type=\"FtFloat32\">3</z><y type=\"FtFloat32\">2</y></position>"
                                "<ratio type=\"FtFloat64&amp;\">2</ratio>");
    ASSERT_NE(thing, nullptr) << report.message.GetChars();
    // The element had the right name but the wrong type, so the default of -3 stays.
    EXPECT_EQ(thing->delta, -3);
    EXPECT_EQ(thing->count, 7u);
    // Members are taken in serialiser order: z where y is asked for is
    // passed over, and y where z is asked for as well.
    EXPECT_EQ(thing->position.x, 1.0f);
    EXPECT_EQ(thing->position.y, 0.0f);
    EXPECT_EQ(thing->position.z, 0.0f);
    EXPECT_EQ(thing->ratio, 0.5f);
    // The five are delta, nothing, z, y and ratio. The elements nested inside nothing go with it
    // and add no warnings of their own.
    EXPECT_EQ(report.warnings, 5u);
    // The report counts the warnings but keeps the text of the first one.
    EXPECT_STREQ(report.warning.GetChars(),
                 "test.xml: line 1: <delta> of type FtFloat32 passed over where FtInt32 was expected");
}

TEST_F(FcXmlObjectReaderTest, ObjectNumbersAndBackReferences)
{
    // Index 5 when one object was read brings object 2; later references to
    // 2 and 1 are back references. An object of an unknown class is null,
    // and so is every back reference to it.
    tAllFields* root = ReadRoot("<p_link type=\"FiObject*\" index=\"5\" module=\"Quintavale\" class=\"tAllFieldsDerived\""
                               " name=\"child\"><extra type=\"FtInt32\">9</extra>"
                               "<p_link type=\"FiObject*\" index=\"1\"/></p_link>"
                               "<links type=\"FcPOD32Array\"><item_count type=\"FtNat32\">5</item_count>"
                               "<item type=\"FiObject*\" index=\"2\"/>"
                               "<item type=\"FiObject*\" index=\"1\"><ignored/></item>"
                               "<item type=\"FiObject*\" index=\"3\" module=\"FCore\" class=\"tNothing\">"
                               "<count type=\"FtNat32\">1</count></item>"
                               "<item type=\"FiObject*\" index=\"3\"/>"
                               "<item type=\"FiObject*\" index=\"0\"/>"
                               "</links>");
    ASSERT_NE(root, nullptr) << report.message.GetChars();
    ASSERT_NE(root->p_link, nullptr);
    EXPECT_EQ(root->p_link->GetClass(), tAllFieldsDerived::GetStaticClass());
    EXPECT_STREQ(root->p_link->GetName().GetChars(), "child");
    EXPECT_EQ(static_cast<tAllFieldsDerived*>(root->p_link)->extra, 9);
    // The child refers to object 1 while the root is still being read, so an object must have its
    // number before its members are read.
    EXPECT_EQ(root->p_link->p_link, root);
    ASSERT_EQ(root->links.count, 5u);
    EXPECT_EQ(root->links[0], root->p_link);
    EXPECT_EQ(root->links[1], root);
    EXPECT_EQ(root->links[2], nullptr);
    EXPECT_EQ(root->links[3], nullptr);
    EXPECT_EQ(root->links[4], nullptr);
    // Only the unknown class is warned about. The later reference to object 3 and the index 0 read
    // as null silently.
    EXPECT_EQ(report.warnings, 1u);
    // PostLoad once each, parents first.
    ASSERT_EQ(tbObject::PostLoadOrder().size(), 2u);
    EXPECT_EQ(tbObject::PostLoadOrder()[0], root);
    EXPECT_EQ(tbObject::PostLoadOrder()[1], root->p_link);
}

TEST_F(FcXmlObjectReaderTest, ClassesMustFitAndBeLoadable)
{
    // A root of an unknown class is an error: the file would give nothing.
    // One of another class reads as null with a warning.
    struct Case {
        const char* module;
        const char* className;
        FiClass* expected;
        bool found;
        u32 warnings;
        const char* error;  // the end of the message when the read fails
    };
    // A derived class is accepted where its base is expected, but not the other way round.
    // FiObject is known yet cannot be created, which is an error and not a warning.
    const Case cases[] = {
        {"FCore", "tAllFields", tAllFields::GetStaticClass(), true, 0, ""},
        {"FCore", "txmlthing", tAllFields::GetStaticClass(), false, 0, "the root object's class txmlthing is not known"},
        {"NoSuchModule", "tAllFields", tAllFields::GetStaticClass(), false, 0,
         "the root object's module NoSuchModule (class tAllFields) is not known"},
        {"Quintavale", "tAllFieldsDerived", tAllFields::GetStaticClass(), true, 0, ""},
        {"FCore", "tAllFields", tAllFieldsDerived::GetStaticClass(), false, 1, ""}, // a base is not a derived
        {"FCore", "FiObject", tAllFields::GetStaticClass(), false, 0,
         "the root object's class FiObject cannot be created"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("<p_root type=\"FiObject*\" index=\"1\" module=\"") + c.module +
                                 "\" class=\"" + c.className + "\"><count type=\"FtNat32\">12</count></p_root>";
        tAllFields* thing = Read(text, c.expected);
        EXPECT_EQ(thing != nullptr, c.found) << c.className;
        EXPECT_EQ(report.warnings, c.warnings) << c.className;
        const std::string message = report.message.GetChars();
        // A root of an unsuitable class returns null with a warning and still counts as loaded.
        // Callers therefore cannot take this status as proof that they got an object.
        EXPECT_EQ(report.status, c.error[0] != 0 ? FsObjectLoadReport::kFailed : FsObjectLoadReport::kLoaded);
        // Only the end of the message is compared. The size is tested first because the
        // subtraction would otherwise wrap round and compare would throw.
        EXPECT_EQ(message.size() >= std::strlen(c.error) &&
                      message.compare(message.size() - std::strlen(c.error), std::string::npos, c.error) == 0,
                  true)
            << message;
        if (thing != nullptr) {
            EXPECT_EQ(thing->count, 12u);
        }
    }

    // Load policy 0 leaves objects out without a word; 1 still reads the
    // fields in a text file.
    FiClass* c = tAllFields::GetStaticClass();
    // The policy belongs to the class object shared by the whole program, so it has to be put back
    // for later tests.
    c->load_policy = FiClass::kLoadSkip;
    EXPECT_EQ(ReadRoot("<count type=\"FtNat32\">12</count>"), nullptr);
    EXPECT_EQ(report.warnings, 0u);
    c->load_policy = FiClass::kLoadCreateOnly;
    tAllFields* thing = ReadRoot("<count type=\"FtNat32\">12</count>");
    // Restored before the assertion below, because a failing ASSERT leaves the test at once.
    c->load_policy = FiClass::kLoadNormal;
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->count, 12u);
}

TEST_F(FcXmlObjectReaderTest, AnElementNamingALiveInstanceStandsForIt)
{
    // tbResource's class finds its live instances by name, as resource
    // classes do. An element of that name, inside another object, as the
    // root or as an include, is the live one: neither made again nor filled
    // from the element, and given no PostLoad.
    tbResource* live = tbResource::Create();
    ASSERT_NE(live, nullptr);
    live->name = "tex";
    // Set to 99 while the elements say 5, so filling the live object from an element would show.
    live->size = 99;
    // The last argument is a whole attribute, either name or include, so that both ways of naming
    // an object share one text.
    const auto element = [](const char* tag, const char* index, const char* naming) {
        return std::string("<") + tag + " type=\"FiObject*\" index=\"" + index +
               "\" module=\"FTestObjects\" class=\"tbResource\" " + naming + "><size type=\"FtNat32\">5</size></" +
               tag + ">";
    };
    const auto owner = [](const std::string& inside) {
        return "<p_root type=\"FiObject*\" index=\"1\" module=\"FTestObjects\" class=\"tbOwner\" name=\"owner\">" +
               inside + "</p_root>";
    };
    struct Case {
        const char* what;
        std::string text;
        bool shared;              // the object read is the live one
        std::vector<std::string> post_loads;
    };
    // Shared objects are missing from the expected PostLoad lists. In the third case the name
    // matches no live object, so a new one is made and gets PostLoad after its owner.
    const Case cases[] = {
        {"a field", owner(element("p_owned", "2", "name=\"tex\"")), true, {"owner"}},
        {"an include of the name", owner(element("p_owned", "2", "include=\"tex\"")), true, {"owner"}},
        {"another name", owner(element("p_owned", "2", "name=\"other\"")), false, {"owner", "other"}},
        {"the root", element("p_root", "1", "name=\"tex\""), true, {}},
    };
    for (const Case& c : cases) {
        tbObject::PostLoads().clear();
        FcMemoryInputFile file(c.text.data(), static_cast<u32>(c.text.size()));
        report = FsXmlLoadReport();
        FiObject* read = ReadXmlObject(tbObject::GetStaticClass(), &file, report, "live.xml");
        ASSERT_NE(read, nullptr) << c.what << ": " << report.message.GetChars();
        EXPECT_EQ(report.warnings, 0u) << c.what << ": " << report.warning.GetChars();
        // The cast gives null when the root was the resource itself, and then the object read is
        // the one to compare.
        tbOwner* holder = CastObject<tbOwner>(read);
        FiObject* found = holder != nullptr ? holder->p_owned : read;
        EXPECT_EQ(found == live, c.shared) << c.what;
        EXPECT_EQ(tbObject::PostLoads(), c.post_loads) << c.what;
        EXPECT_EQ(live->size, 99u) << c.what;
        if (holder != nullptr) {
            if (c.shared) {
                holder->p_owned = nullptr; // the owner does not own the shared one
            } else {
                EXPECT_EQ(CastObject<tbResource>(holder->p_owned)->size, 5u) << c.what;
            }
            holder->Destroy();
        }
        // Only the live object remains. In the case of another name, this also shows that
        // destroying the owner destroyed the resource it had been given.
        EXPECT_EQ(tbObject::LiveCount(), 1u) << c.what;
    }
}

TEST_F(FcXmlObjectReaderTest, StringsKeepTheirBytes)
{
    struct Case {
        const char* text;
        const char* value;
    };
    // References are decoded once, so &amp;amp; ends as &amp; and not as a bare ampersand.
    // Characters above a byte, such as 300, and unknown names stay as written. Whitespace written
    // as references is kept at the start, and the value ends where a child element begins.
    const Case cases[] = {
        {"a & b", "a & b"},
        {"&lt;c&gt; &amp;amp; &quot;&apos; &#65;&#x42;", "<c> &amp; \"' AB"},
        {"&#32;&#9;lead", " \tlead"},
        {"&#300; &#; &unknown;", "&#300; &#; &unknown;"},
        {"ab<x/>cd", "ab"},
        {"x\x03y", "x\x03y"},
        {"", ""},
    };
    // Hand-written files name the type without references.
    tAllFields* plain = ReadRoot("<label type=\"FcString&\">x</label>");
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->label.GetChars(), "x");
    for (const Case& c : cases) {
        tAllFields* thing = ReadRoot(std::string("<label type=\"FcString&amp;\">") + c.text + "</label>");
        ASSERT_NE(thing, nullptr) << c.text << ": " << report.message.GetChars();
        EXPECT_STREQ(thing->label.GetChars(), c.value) << c.text;
    }
    tAllFields* thing = ReadRoot("<label type=\"FcString&amp;\"/><count type=\"FtNat32\">3</count>");
    ASSERT_NE(thing, nullptr);
    // An element closed at once gives an empty string and does not disturb the element after it.
    EXPECT_TRUE(thing->label.IsEmpty());
    EXPECT_EQ(thing->count, 3u);

    // A string longer than any buffer of the tokenizer arrives whole.
    const std::string longText(10000, 'q');
    thing = ReadRoot("<label type=\"FcString&amp;\">" + longText + "</label>");
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->label.GetLength(), 10000u);
}

TEST_F(FcXmlObjectReaderTest, MalformedTextFailsWithFileAndLine)
{
    struct Case {
        const char* inside; // the text inside the root element
        const char* error;
    };
    // With the root these make one level more than kMaxDepth. The elements are never closed
    // because the limit is met first, and their numbers start at 2 because the root has taken 1.
    const std::string deep = [] {
        std::string text;
        for (u32 i = 0; i < FcXmlObjectReader::kMaxDepth; ++i) {
            text += "<p_link type=\"FiObject*\" index=\"" + std::to_string(i + 2) +
                    "\" module=\"FTestObjects\" class=\"tAllFields\">";
        }
        return text;
    }();
    const Case cases[] = {
        {"<count type=\"FtNat32\">5x</count>", "test.xml: line 1: '5x' in <count> is not a number"},
        {"<count type=\"FtNat32\"></count>", "test.xml: line 1: '' in <count> is not a number"},
        {"\n<count type=\"FtNat32\">5</cuont>", "test.xml: line 2: </cuont> closes <count>"},
        {"<words type=\"FcPOD32Array\"><item_count type=\"FtNat32\">3</item_count>"
         "<items type=\"FtNats\">1 2</items></words>",
         "test.xml: line 1: 2 numbers where 3 were expected"},
        {"<words type=\"FcPOD32Array\"><item_count type=\"FtNat32\">3</item_count>"
         "<items type=\"FtNats\">1 2 3 4</items></words>",
         "test.xml: line 1: more than the 3 numbers expected"},
        {"<words type=\"FcPOD32Array\"><item_count type=\"FtNat32\">3</item_count>"
         "<items type=\"FtNats\">1 x 3</items></words>",
         "test.xml: line 1: 'x' is not a number"},
        {"<weights type=\"FcArray\">\n<item_count type=\"FtNat32\">4000000000</item_count></weights>",
         "test.xml: line 2: item count beyond the data"},
        {"<p_link type=\"FiObject*\" index=\"x\"/>", "test.xml: line 1: object index 'x' is not a number"},
        {"<p_link type=\"FiObject*\"/>", "test.xml: line 1: <p_link> has no object index"},
        {"<p_link type=\"FiObject*\" index=\"2\"/>", "test.xml: line 1: <p_link> brings a new object without module"},
        {deep.c_str(), "test.xml: line 1: elements nested deeper than 10000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadRoot(c.inside), nullptr) << c.inside;
        // Just the start of the message is compared, as long as the expected text.
        EXPECT_EQ(std::string(report.message.GetChars()).substr(0, std::strlen(c.error)), c.error) << c.inside;
    }

    const Case files[] = {
        {"", "test.xml: line 1: no <p_root> object element"},
        {"<other/>", "test.xml: line 1: no <p_root> object element"},
        {"<p_root type=\"FiObject*\" index=\"1\" module=\"FTestObjects\" class=\"tAllFields\">\n<count type=\"FtNat32\">5"
         "</count>\n",
         "test.xml: line 3: the file ends inside <p_root>"},
        {"<p_root type=\"FiObject*\" index=\"1\" module=\"FTestObjects\" class=\"tAllFields\"><count type=\"FtNat32\">5",
         "test.xml: line 1: the file ends inside <count>"},
    };
    for (const Case& c : files) {
        EXPECT_EQ(Read(c.inside), nullptr) << c.inside;
        EXPECT_STREQ(report.message.GetChars(), c.error) << c.inside;
    }
    // Whatever a failed read made is destroyed again.
    EXPECT_EQ(tbObject::LiveCount(), 0u);
    // The root already exists when its member fails to parse. It has to be destroyed again, and
    // PostLoad must not have been called on it.
    EXPECT_EQ(ReadRoot("<count type=\"FtNat32\">y</count>"), nullptr);
    EXPECT_EQ(tbObject::LiveCount(), 0u);
    EXPECT_TRUE(tbObject::PostLoadOrder().empty());
}

TEST_F(FcXmlObjectReaderTest, IncludesStayInsideTheContentFolders)
{
    // Covers steps to a parent folder at the start and in the middle, absolute paths, drive
    // letters, backslashes and an empty name.
    for (const char* path : {"../secret", "/etc/passwd", "c:/x", "d:x.xml", "a/../../b", "a\\..\\b", ""}) {
        const std::string text = std::string("<p_link type=\"FiObject*\" index=\"2\" module=\"FCore\" "
                                             "class=\"tAllFields\" include=\"") +
                                 path + "\"/>";
        EXPECT_EQ(ReadRoot(text), nullptr) << path;
        // What follows the bracket differs per path, so only the beginning is tested.
        EXPECT_EQ(std::string(report.message.GetChars()).rfind("object file name not inside the content volumes (", 0),
                  0u)
            << path << ": " << report.message.GetChars();
        // Refused is kept apart from failed: the name itself was turned down, whatever the file
        // might hold.
        EXPECT_EQ(report.status, FsObjectLoadReport::kRefused);
    }
}

TEST(XmlReferences, DecodeInPlace)
{
    // The decoded text is never longer than its source, so it can be written over it. Here &#0;
    // becomes a zero byte, &amp without a semicolon stays as it is, and &#xff; becomes one byte,
    // which makes eight bytes in all.
    char text[] = "&lt;&#0;&amp&gt;&#xff;";
    const u32 length = DecodeXmlReferences(text, sizeof text - 1);
    // The returned length is needed because the result contains a zero byte, at which a plain C
    // string would end.
    EXPECT_EQ(std::string(text, length), std::string("<\0&amp>\xff", 8));
}

namespace {

// Files in a volume at the front of the program's volume list.
class FcXmlObjectFileTest : public ::testing::Test {
protected:
    // The volume goes to the front of the list, so its files are found before those of any other
    // volume.
    void SetUp() override
    {
        m_volume = FakeFileVolume::Create();
        ASSERT_NE(FcFileVolumeList::Instance().PushFront(m_volume), nullptr);
    }
    void TearDown() override
    {
        // Taken out of the list before it is destroyed, so the list is not left with a dead
        // pointer. The comparison catches a test that left another volume in front.
        FiFileVolume* volume = FcFileVolumeList::Instance().PopFront();
        EXPECT_EQ(volume, m_volume);
        volume->Destroy();
        tbObject::DestroyAll();
    }

    void AddFile(const char* name, const std::string& text)
    {
        // The bytes are stored without a terminator, as a file on disk would have them.
        m_volume->files[name] = std::vector<u8>(text.begin(), text.end());
    }

    // A root thing with the given elements inside, as a file's text.
    static std::string Root(const std::string& inside, const char* name = "root")
    {
        // Object numbers belong to one file, so every file made here starts again at 1.
        return std::string("<p_root type=\"FiObject*\" index=\"1\" module=\"FTestObjects\" class=\"tAllFields\" name=\"") +
               name + "\">" + inside + "</p_root>";
    }

    static std::string Include(const char* path)
    {
        // The number 2 is fixed, so a root can hold one such include and only as its first new
        // object. Later elements in the same file must go on from 3.
        return std::string("<p_link type=\"FiObject*\" index=\"2\" module=\"FTestObjects\" class=\"tAllFields\" include=\"") +
               path + "\"/>";
    }

    tAllFields* Load(const char* name)
    {
        report = FsXmlLoadReport();
        // The name is looked up in the program's volumes and may be refused or not found, unlike
        // the reads from memory above.
        return static_cast<tAllFields*>(LoadXmlObjectFile(name, tAllFields::GetStaticClass(), report));
    }

    FakeFileVolume* m_volume = nullptr;
    FsXmlLoadReport report;
};

} // namespace

TEST_F(FcXmlObjectFileTest, IncludedObjectsGetPostLoadOnce)
{
    AddFile("parts/wheel.xml", Root("<count type=\"FtNat32\">5</count>", "wheel"));
    AddFile("parts/plain", Root("<count type=\"FtNat32\">6</count>", "plain"));
    // The wheel is object 1 in its own file but object 2 here, where the last item refers back to
    // it. The other include has a backslash and no extension, and is found all the same.
    AddFile("main.xml", Root(Include("parts/wheel.xml") +
                             "<links type=\"FcPOD32Array\"><item_count type=\"FtNat32\">2</item_count>"
                             "<item type=\"FiObject*\" index=\"3\" module=\"FTestObjects\" class=\"tAllFields\" "
                             "include=\"parts\\plain\"/><item type=\"FiObject*\" index=\"2\"/></links>"));
    tAllFields* root = Load("main.xml");
    ASSERT_NE(root, nullptr) << report.message.GetChars();
    ASSERT_NE(root->p_link, nullptr);
    EXPECT_STREQ(root->p_link->GetName().GetChars(), "wheel");
    EXPECT_EQ(root->p_link->count, 5u);
    ASSERT_EQ(root->links.count, 2u);
    ASSERT_NE(root->links[0], nullptr);
    EXPECT_EQ(root->links[0]->count, 6u);
    EXPECT_EQ(root->links[1], root->p_link);
    for (tAllFields* thing : {root, root->p_link, root->links[0]}) {
        // Each file is loaded by a nested read, and the wheel is reached twice. PostLoad must
        // still run just once per object.
        EXPECT_EQ(thing->post_loads, 1u) << thing->GetName().GetChars();
    }
    EXPECT_EQ(report.warnings, 0u);
}

TEST_F(FcXmlObjectFileTest, IncludeProblems)
{
    // The first two files include each other. The third includes itself with other capitals, so
    // names in the chain are compared without regard to case.
    AddFile("a.xml", Root(Include("b.xml"), "a"));
    AddFile("b.xml", Root(Include("a.xml"), "b"));
    AddFile("self.xml", Root(Include("SELF.xml"), "self"));
    AddFile("bad.xml", Root("<count type=\"FtNat32\">x</count>", "bad"));
    AddFile("outer.xml", Root(Include("bad.xml"), "outer"));
    AddFile("missing.xml", Root(Include("nowhere.xml"), "missing"));

    struct Case {
        const char* name;
        const char* error;
    };
    // The reason first, whole: a refusal names the chain, a failure the
    // place of the include.
    const Case cases[] = {
        {"a.xml", "object file refers back to one being loaded: a.xml -> b.xml -> a.xml (included from b.xml: line 1)"},
        {"self.xml", "object file refers back to one being loaded: self.xml -> SELF.xml (included from self.xml: "
                     "line 1)"},
        {"outer.xml", "bad.xml: line 1: 'x' in <count> is not a number (included from outer.xml: line 1)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.name), nullptr) << c.name;
        // Problems inside an included file name that file first, then the place that included it.
        // This way the message leads to the faulty line and not just to the outer file.
        EXPECT_STREQ(report.message.GetChars(), c.error);
    }
    // This is the status of the last case, a plain parse error inside an include.
    EXPECT_EQ(report.status, FsObjectLoadReport::kFailed);
    // The name passed in by the caller is checked like an include name.
    EXPECT_EQ(Load("../a.xml"), nullptr);
    EXPECT_EQ(report.status, FsObjectLoadReport::kRefused);
    EXPECT_EQ(tbObject::LiveCount(), 0u);

    // A file that no volume has is no error; an include of one reads as null.
    EXPECT_EQ(Load("nowhere.xml"), nullptr);
    // The missing file has a status of its own, so a caller can tell it from a broken one.
    EXPECT_EQ(report.status, FsObjectLoadReport::kNotFound);
    tAllFields* root = Load("missing.xml");
    // One missing part does not cost the whole tree: the root loads, the link is null and a
    // warning tells why.
    ASSERT_NE(root, nullptr) << report.message.GetChars();
    EXPECT_EQ(root->p_link, nullptr);
    EXPECT_STREQ(report.warning.GetChars(), "missing.xml: line 1: include 'nowhere.xml' not found, read as null");
}

TEST_F(FcXmlObjectFileTest, IncludesAreLookedForInBinaryFormFirst)
{
    tAllFields* stored = tAllFields::Create();
    stored->SetName("wheel (binary)");
    // The counts differ, 8 in the binary file and 5 in the text file, so the result shows which
    // one was read.
    stored->count = 8;
    FcMemoryOutputFile binary;
    ASSERT_TRUE(WriteBinaryObject(&binary, stored, nullptr));
    stored->Destroy();
    // The binary file has the same path with the extension fab, while the include below still asks
    // for xml.
    m_volume->files["parts/wheel.fab"] = std::vector<u8>(binary.GetData(), binary.GetData() + binary.GetSize());
    AddFile("parts/wheel.xml", Root("<count type=\"FtNat32\">5</count>", "wheel (text)"));
    AddFile("main.xml", Root(Include("parts/wheel.xml")));

    tAllFields* root = Load("main.xml");
    ASSERT_NE(root, nullptr) << report.message.GetChars();
    ASSERT_NE(root->p_link, nullptr);
    EXPECT_STREQ(root->p_link->GetName().GetChars(), "wheel (binary)");
    EXPECT_EQ(root->p_link->count, 8u);
    // The included object came from the binary reader and its parent from the text reader, yet
    // PostLoad runs once on both.
    EXPECT_EQ(root->p_link->post_loads, 1u);
    EXPECT_EQ(root->post_loads, 1u);

    // A damaged binary file is an error unless a text file stands in for it.
    m_volume->files["parts/broken.fab"] = {'F', 'A', 'R', '4', 1, 2, 3};
    // No text file of that name exists yet, so the damage in the seven-byte binary file ends the
    // load.
    AddFile("broken.xml", Root(Include("parts/broken.xml")));
    EXPECT_EQ(Load("broken.xml"), nullptr);
    EXPECT_EQ(std::string(report.message.GetChars()),
              "parts/broken.fab: file too short for a binary object file (included from broken.xml: line 1)");
    AddFile("parts/broken.xml", Root("", "stand-in"));
    // The same load now succeeds, because the text file is tried after the binary one fails.
    root = Load("broken.xml");
    ASSERT_NE(root, nullptr) << report.message.GetChars();
    EXPECT_STREQ(root->p_link->GetName().GetChars(), "stand-in");
}

// A chain of includes too deep says so first, with every file of it; an
// include name longer than the reader takes is an error, never cut to
// another file's name.
TEST_F(FcXmlObjectFileTest, TooDeepAndTooLongIncludesSayWhyInFull)
{
    // The stem is 50 characters long and the message names 17 files, so it runs to more than 850
    // characters and must not be cut.
    const std::string stem = "a_file_name_long_enough_to_fill_a_message_quickly_";
    // Two files more than the depth allows, so the limit is reached before the last file, which
    // includes nothing.
    const u32 files = FcObjectFileChain::kMaxDepth + 2;
    for (u32 i = 0; i < files; ++i) {
        const std::string next = stem + std::to_string(i + 1) + ".xml";
        AddFile((stem + std::to_string(i) + ".xml").c_str(), Root(i + 1 < files ? Include(next.c_str()) : "", "link"));
    }
    EXPECT_EQ(Load((stem + "0.xml").c_str()), nullptr);
    EXPECT_EQ(report.status, FsObjectLoadReport::kRefused);
    std::string expected = "object files nest more than 16 deep: " + stem + "0.xml";
    // With a depth of 16 the message lists file 0 to file 16. Number 16 is the one refused, so the
    // place of the include is in file 15.
    for (u32 i = 1; i <= FcObjectFileChain::kMaxDepth; ++i) {
        expected += " -> " + stem + std::to_string(i) + ".xml";
    }
    expected += " (included from " + stem + "15.xml: line 1)";
    EXPECT_EQ(report.message.GetChars(), expected);

    // One character more than an include name may have. The file added next carries the first 511
    // characters as its name, so a reader that cut the name would load it and the test would
    // notice.
    const std::string longName(FcXmlObjectReader::kAttributeRoom, 'n');
    AddFile(longName.substr(0, FcXmlObjectReader::kAttributeRoom - 1).c_str(), Root("", "cut"));
    AddFile("long.xml", Root(Include(longName.c_str())));
    EXPECT_EQ(Load("long.xml"), nullptr);
    EXPECT_EQ(report.status, FsObjectLoadReport::kFailed);
    EXPECT_STREQ(report.message.GetChars(), "long.xml: line 1: include name longer than 511 characters");
    // Longer than the tokenizer's own room for a value, so the excess has to be noticed across
    // several pieces and still give the same message.
    const std::string longer(3 * FcXmlTokenizer::kValueRoom, 'n');
    AddFile("longer.xml", Root(Include(longer.c_str())));
    EXPECT_EQ(Load("longer.xml"), nullptr);
    EXPECT_STREQ(report.message.GetChars(), "longer.xml: line 1: include name longer than 511 characters");
    // The failed loads had already made their outer objects, and these must be gone as well.
    EXPECT_EQ(tbObject::LiveCount(), 0u);
}
