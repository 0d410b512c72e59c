#include "BinaryObjectTestSupport.h"

#include "core/files/FcFileVolumeList.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"

tbBytes WriteObjectFile(FiObject* root)
{
    tbBytes bytes;
    EXPECT_TRUE(WriteObjectFile(root, bytes));
    return bytes;
}

void ObjectFileTest::SetUp()
{
    tbObject::PostLoads().clear();
    ASSERT_EQ(tbObject::LiveCount(), 0u) << "an earlier test left objects behind";
}

void ObjectFileTest::TearDown()
{
    tbObject::DestroyAll();
    tbObject::PostLoads().clear();
}

namespace {

// Keeps what was written in the volume once the stream is deleted.
class tbVolumeOutput : public FcMemoryOutputFile {
public:
    tbVolumeOutput(tbVolume* volume, const FcString& name) : m_volume(volume), m_name(name.GetChars()) {}
    ~tbVolumeOutput() override { m_volume->files[m_name] = std::vector<u8>(GetData(), GetData() + GetSize()); }
    bool Write(const void* data, u32 size) override { return !m_volume->fail_writes && FcMemoryOutputFile::Write(data, size); }

private:
    tbVolume* m_volume;
    std::string m_name;
};

} // namespace

FiInputFile* tbVolume::OpenRead(const FcString& name)
{
    opened.push_back(name.GetChars());
    auto found = files.find(name.GetChars());
    if (found == files.end()) {
        return nullptr;
    }
    return new (std::nothrow) FcMemoryInputFile(found->second.data(), static_cast<u32>(found->second.size()));
}

FiOutputFile* tbVolume::OpenWrite(const FcString& name)
{
    return new (std::nothrow) tbVolumeOutput(this, name);
}

FC_DEFINE_CLASS(tbVolume, FiFileVolume, GetObjectFileTestModule) {}

void ObjectFileVolumeTest::SetUp()
{
    ObjectFileTest::SetUp();
    volume = tbVolume::Create();
    ASSERT_NE(FcFileVolumeList::Instance().PushFront(volume), nullptr);
}

void ObjectFileVolumeTest::TearDown()
{
    ObjectFileTest::TearDown();
    FiFileVolume* front = FcFileVolumeList::Instance().PopFront();
    EXPECT_EQ(front, volume);
    if (front != nullptr) {
        front->Destroy();
    }
}
