#pragma once

// Helpers of the particle tests: emitters and settings made in code and
// destroyed with their holder, a repeatable random sequence, settings files
// in a scratch folder mounted as content, and a fixture that checks the
// shared pool is left as found.
#include "core/objectfile/FcXmlObjectWriter.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FcParticlePool.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/BinaryTestObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Destroys a counted object.
struct tObjectDestroyer {
    void operator()(FiObject* object) const
    {
        if (object != nullptr) {
            object->Destroy();
        }
    }
};
template <typename T>
using tOwned = std::unique_ptr<T, tObjectDestroyer>;

// The shared generator from a fixed start (the global handle made first,
// since making it re-seeds the generator).
inline void SeedRandom(u32 seed)
{
    FcRandom::Global();
    FcRandomGenerator::Shared().Reset(seed);
}

// Settings of a continuous emitter (age_limit > 0) or a burst (age_limit 0).
inline FsEmitterSettings* MakeEmitterSettings(float ageLimit, float rate, u32 fixedCount = 0)
{
    FsEmitterSettings* settings = FsEmitterSettings::Create();
    settings->age_limit = ageLimit;
    settings->emission_rate = rate;
    settings->fixed_count = fixedCount;
    return settings;
}

// A placement at a point whose scaling is zero: particles start exactly at
// the point (the scaling is the box they start in).
inline FcTransform PointAt(const FcVector& where)
{
    FcTransform t;
    t.scaling = {0.0f, 0.0f, 0.0f};
    t.translation = where;
    return t;
}

// A started emitter that owns the settings.
inline tOwned<FcEmitter> StartEmitter(FsEmitterSettings* settings, const FcTransform& placement = PointAt({}),
                                      const char* tag = "")
{
    tOwned<FcEmitter> emitter(FcEmitter::Create());
    emitter->Start(FcString(tag), settings, placement);
    return emitter;
}

// The live particles of an emitter, oldest first.
template <typename Visit>
void ForEachLive(const FcEmitter& emitter, Visit visit)
{
    if (emitter.head == nullptr) {
        return;
    }
    for (FsParticle* p = emitter.head; p != emitter.tail; p = emitter.NextSlot(p)) {
        visit(*p);
    }
}

// Object files in a scratch folder, mounted as content once written.
class tSettingsFiles {
public:
    explicit tSettingsFiles(const char* what) : m_folder(what) {}

    void WriteBinary(const std::string& name, FiObject* object)
    {
        tbBytes bytes;
        ASSERT_TRUE(WriteObjectFile(object, bytes)) << name;
        m_folder.Write(name, bytes.data(), bytes.size());
    }
    void WriteText(const std::string& name, FiObject* object)
    {
        FcMemoryOutputFile out;
        ASSERT_TRUE(WriteXmlObject(&out, object, FiObject::GetStaticClass())) << name;
        m_folder.Write(name, out.GetData(), out.GetSize());
    }
    void Mount() { m_volume = std::make_unique<ScopedContentVolume>(m_folder.Path()); }

private:
    ScratchFolder m_folder;
    std::unique_ptr<ScopedContentVolume> m_volume;
};

// The shared pool holds no block before and after each test, and its search
// cursor is put back.
class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(FcParticlePool::Instance().GetUsedCount(), 0u);
        m_cursor = FcParticlePool::Instance().GetCursor();
        SeedRandom(1234);
    }
    void TearDown() override
    {
        EXPECT_EQ(FcParticlePool::Instance().GetUsedCount(), 0u) << "a test left pool blocks held";
        FcParticlePool::Instance().SetCursor(m_cursor);
    }

private:
    u32 m_cursor = 0;
};
