/*
 * Opens files by asking an ordered list of volumes in turn, and owns those volumes. Insert takes a
 * volume over, PopFront hands one back, and DestroyAll ends the rest, also when the list itself is
 * destroyed.
 */
#include "core/files/FcFileVolumeList.h"

#include "core/files/FiFileVolume.h"

FcFileVolumeList& FcFileVolumeList::Instance()
{
    // Built by the first call and destroyed at program exit, which destroys the volumes still
    // listed.
    static FcFileVolumeList list;
    return list;
}

FcFileVolumeList::~FcFileVolumeList()
{
    DestroyAll();
}

FiInputFile* FcFileVolumeList::OpenRead(const FcString& name)
{
    for (Node* node = m_list.head; node != nullptr; node = node->Next()) {
        if (FiInputFile* file = node->value->OpenRead(name)) {
            return file;
        }
    }
    return nullptr;
}

FiOutputFile* FcFileVolumeList::OpenWrite(const FcString& name)
{
    for (Node* node = m_list.head; node != nullptr; node = node->Next()) {
        if (!node->value->IsWritable()) {
            continue;
        }
        if (FiOutputFile* file = node->value->OpenWrite(name)) {
            return file;
        }
    }
    return nullptr;
}

FcFileVolumeList::Node* FcFileVolumeList::Insert(Node* after, Node* before, FiFileVolume* volume)
{
    if (volume == nullptr) {
        return nullptr;
    }
    return m_list.Insert(volume, after, before);
}

FiFileVolume* FcFileVolumeList::PopFront()
{
    Node* node = m_list.head;
    if (node == nullptr) {
        return nullptr;
    }
    FiFileVolume* volume = node->value;
    // The successor is read before the node is deleted. For a single node it is null, so the tail
    // must be cleared too.
    m_list.head = node->Next();
    if (m_list.tail == node) {
        m_list.tail = nullptr;
    }
    --m_list.count;
    delete node; // unlinks it from its neighbour
    return volume;
}

void FcFileVolumeList::DestroyAll()
{
    for (Node* node = m_list.head; node != nullptr; node = node->Next()) {
        if (node->value != nullptr) {
            node->value->Destroy();
            // Cleared at once, so no node keeps a pointer to a destroyed volume until Clear.
            node->value = nullptr;
        }
    }
    m_list.Clear();
}
