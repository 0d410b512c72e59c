// Text object files come from outside. Whatever the bytes, reading one ends,
// stays inside its buffers, fails or succeeds with a message that names the
// line, and leaves no object behind once the caller destroys what it got.
#include "core/files/FcMemoryInputFile.h"
#include "core/maths/FcBoundingBox.h"
#include "core/maths/FcTransform.h"
#include "core/object/ClassRegistration.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlTokenizer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// A class with a member of every kind of field; every instance is listed.
class fzXmlNode : public FiObject {
    FC_DECLARE_CLASS(fzXmlNode);

    fzXmlNode() { Live().push_back(this); }
    fzXmlNode(const fzXmlNode& other) : FiObject(other) { Live().push_back(this); }
    ~fzXmlNode() override { Live().erase(std::find(Live().begin(), Live().end(), this)); }
    void SetName(const FcString& name) override { m_name = name; }
    const FcString& GetName() const override { return m_name; }

    bool flag = false;
    float ratio = 0.0f;
    u8 small = 0;
    u32 count = 0;
    s32 delta = 0;
    FcString label;
    FcVector position;
    FcColour tint;
    FcCurve curve;
    FcUnitCurve unit;
    fzXmlNode* p_next = nullptr;
    FcPOD32Array<fzXmlNode*> links;
    FcBoundingBox bounds;
    FcTransform transform;
    FcArray<float> weights;
    FcPOD32Array<u32> words;
    FcArray<u16> codes;
    FcArray<u8> bytes;
    FcArray<FcString> names;
    FcString m_name;

    static std::vector<fzXmlNode*>& Live()
    {
        static std::vector<fzXmlNode*> live;
        return live;
    }
};

FC_DEFINE_CLASS(fzXmlNode, FiObject, GetCoreModule)
{
    FC_FIELD(flag);
    FC_FIELD(ratio);
    FC_FIELD(small);
    FC_FIELD(count);
    FC_FIELD(delta);
    FC_FIELD(label);
    FC_FIELD(position);
    FC_FIELD(tint);
    FC_FIELD(curve);
    FC_FIELD(unit);
    FC_FIELD(p_next);
    FC_FIELD(links);
    FC_FIELD(bounds);
    FC_FIELD(transform);
    FC_FIELD(weights);
    FC_FIELD(words);
    FC_FIELD(codes);
    FC_FIELD(bytes);
    FC_FIELD(names);
}

namespace {

// The tokenizer's own operations, driven by the tokens themselves.
void WalkTokens(const std::uint8_t* data, size_t size)
{
    FcMemoryInputFile file(data, static_cast<u32>(size));
    FcXmlTokenizer tokens(&file);
    for (size_t step = 0; step < 4 * size + 8; ++step) {
        switch (tokens.GetTokenKind()) {
        case FcXmlTokenizer::kOpenToken:
            if (step % 3 == 0) {
                tokens.TryOpenElement(tokens.GetTokenName());
                tokens.SkipElement();
            } else {
                tokens.PushElement(tokens.GetTokenName());
                tokens.NextToken();
            }
            break;
        case FcXmlTokenizer::kLiteralToken: {
            if (tokens.AtInputEnd()) {
                return;
            }
            if (step % 2 == 0) {
                float numbers[8];
                tokens.ReadFloats(8, numbers);
            } else {
                char text[FcXmlTokenizer::kContentRoom];
                std::memset(text, '#', sizeof text);
                tokens.ReadContent(text);
                if (std::memchr(text, 0, sizeof text) == nullptr) {
                    std::abort();
                }
            }
            break;
        }
        case FcXmlTokenizer::kCloseToken:
            tokens.PopElement(tokens.GetTokenName());
            tokens.NextToken();
            break;
        default:
            tokens.NextToken();
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > (1u << 20)) {
        return 0;
    }
    FcMemoryInputFile file(data, static_cast<u32>(size));
    FsXmlLoadReport report;
    FiObject* root = ReadXmlObject(fzXmlNode::GetStaticClass(), &file, report, "fuzz.xml");
    // A failed read gives nothing and says where it failed.
    if (root != nullptr && !report.message.IsEmpty()) {
        std::abort();
    }
    if (!report.message.IsEmpty() && std::strncmp(report.message.GetChars(), "fuzz.xml: line ", 15) != 0) {
        std::abort();
    }
    while (!fzXmlNode::Live().empty()) {
        fzXmlNode::Live().back()->Destroy();
    }
    WalkTokens(data, size);
    return 0;
}
