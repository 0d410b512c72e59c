// Reading a large generated text object file: the whole reader (tokens,
// numbers, objects, fields) and the tokenizer alone, in bytes per second.
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/maths/FcTransform.h"
#include "core/object/ClassRegistration.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "core/objectfile/FcXmlTokenizer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

// A tuning-like object: numbers, a name, a vector, a transform, a list of
// floats and a reference to the next one.
class bnXmlNode : public FiObject {
    // m_name does not appear in the field list below; code reaches it only through SetName and
    // GetName.
    FC_DECLARE_CLASS(bnXmlNode);

    void SetName(const FcString& name) override { m_name = name; }
    const FcString& GetName() const override { return m_name; }

    float speed = 0.0f;
    u32 count = 0;
    s32 offset = 0;
    bool enabled = false;
    FcString label;
    FcVector position;
    FcTransform placement;
    FcArray<float> samples;
    FcPOD32Array<u32> flags;
    bnXmlNode* p_next = nullptr;
    FcPOD32Array<bnXmlNode*> children;
    FcString m_name;
};

FC_DEFINE_CLASS(bnXmlNode, FiObject, GetCoreModule)
{
    FC_FIELD(speed);
    FC_FIELD(count);
    FC_FIELD(offset);
    FC_FIELD(enabled);
    FC_FIELD(label);
    FC_FIELD(position);
    FC_FIELD(placement);
    FC_FIELD(samples);
    FC_FIELD(flags);
    FC_FIELD(p_next);
    FC_FIELD(children);
}

namespace {

constexpr u32 kNodes = 6000;

// The generated file, made once.
const std::vector<char>& GeneratedFile()
{
    // An empty vector means nothing has been generated yet. Both benchmarks share this one copy,
    // so whichever runs first pays for building it.
    static std::vector<char> bytes;
    if (!bytes.empty()) {
        return bytes;
    }
    std::vector<bnXmlNode*> nodes;
    bnXmlNode* root = bnXmlNode::Create();
    for (u32 i = 0; i < kNodes; ++i) {
        bnXmlNode* node = bnXmlNode::Create();
        char name[32];
        std::snprintf(name, sizeof name, "node_%u", i);
        node->SetName(FcString(name));
        node->speed = static_cast<float>(i) * 0.37f;
        // The largest product is 5999 * 7919 = 47506081, which fits in 32 bits, so each node gets
        // a different count.
        node->count = i * 7919u;
        // The cast comes before the minus sign because negating an unsigned value would wrap; node
        // 5 gets -5.
        node->offset = -static_cast<s32>(i);
        node->enabled = (i & 1) != 0;
        // Angle brackets and the ampersand have a special meaning in markup, so this label is more
        // than plain text to write and read back.
        node->label = "a label with <markup> & blanks";
        // The + 1 keeps node 0 from dividing by zero: its second component is 1, and that of node
        // 3 is 0.25.
        node->position = {static_cast<float>(i), 1.0f / static_cast<float>(i + 1), -2.5f};
        node->placement.SetTranslation({1.0f, 2.0f, static_cast<float>(i)});
        for (u32 k = 0; k < 8; ++k) {
            node->samples.Add(static_cast<float>(k * i) / 3.0f);
            // The multiplier repeats k in all four bytes, so k = 7 gives 0x07070707.
            node->flags.Add(k * 0x01010101u);
        }
        // Each node points back to the one made before it, and node 0 ends the chain with null.
        // This must run before the push, or a node would point to itself.
        node->p_next = nodes.empty() ? nullptr : nodes.back();
        nodes.push_back(node);
        root->children.Add(node);
    }
    FcMemoryOutputFile file;
    WriteXmlObject(&file, root, bnXmlNode::GetStaticClass());
    // The bytes are copied out because the output file is a local object that ends with this
    // function.
    bytes.assign(reinterpret_cast<const char*>(file.GetData()),
                 reinterpret_cast<const char*>(file.GetData()) + file.GetSize());
    // The nodes are destroyed one by one because the root holds them as plain pointers and
    // declares no destructor that would free them.
    for (bnXmlNode* node : nodes) {
        node->Destroy();
    }
    root->Destroy();
    return bytes;
}

void ReadWholeFile(benchmark::State& state)
{
    // Fetched before the loop, so generating the file is not part of the measured time.
    const std::vector<char>& bytes = GeneratedFile();
    for (auto _ : state) {
        FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
        FsXmlLoadReport report;
        bnXmlNode* root = static_cast<bnXmlNode*>(ReadXmlObject(bnXmlNode::GetStaticClass(), &file, report));
        // Comparing the child count as well as the pointer stops a partly read file from being
        // reported as a fast read.
        if (root == nullptr || root->children.count != kNodes) {
            state.SkipWithError("the generated file did not read back");
            break;
        }
        // Freeing the objects is kept out of the measurement, which then covers the reading alone.
        state.PauseTiming();
        for (bnXmlNode* node : root->children) {
            node->Destroy();
        }
        root->Destroy();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void SkipWholeFile(benchmark::State& state)
{
    const std::vector<char>& bytes = GeneratedFile();
    for (auto _ : state) {
        FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
        FcXmlTokenizer tokens(&file);
        // The root element has to be entered first; the single skip below then passes over what it
        // contains.
        tokens.TryOpenElement("p_root");
        // Using the result keeps the compiler from discarding the work as unneeded.
        benchmark::DoNotOptimize(tokens.SkipElement());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

} // namespace

BENCHMARK(ReadWholeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(SkipWholeFile)->Unit(benchmark::kMillisecond);
