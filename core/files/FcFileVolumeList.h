#pragma once

#include "core/containers/FcList.h"

class FcString;
class FiFileVolume;
class FiInputFile;
class FiOutputFile;

// The ordered list of file volumes through which files are opened by name.
// Reading takes the first volume, from the head, that opens the name, so a
// volume put in front (the hard-disk cache) takes precedence over one behind
// it (the disc). The list owns its volumes from insertion until it is torn
// down.
class FcFileVolumeList {
public:
    using Node = FcList<FiFileVolume*>::Node;

    // The process-wide list, made empty on first use.
    static FcFileVolumeList& Instance();

    FcFileVolumeList() = default;
    FcFileVolumeList(const FcFileVolumeList&) = delete;
    FcFileVolumeList& operator=(const FcFileVolumeList&) = delete;
    // Destroys every volume (DestroyAll).
    ~FcFileVolumeList();

    // The first stream that a volume opens, from the head; null when none does.
    FiInputFile* OpenRead(const FcString& name);
    // The first stream that a writable volume opens, from the head; a
    // writable volume that fails does not stop the search. Null otherwise.
    FiOutputFile* OpenWrite(const FcString& name);

    // A new node for the volume, linked after the node after when there is
    // one, else before the node before, else at the tail. Null when memory
    // runs out: the volume is then not taken and stays the caller's.
    Node* Insert(Node* after, Node* before, FiFileVolume* volume);
    Node* Append(FiFileVolume* volume) { return Insert(m_list.tail, nullptr, volume); }
    Node* PushFront(FiFileVolume* volume) { return Insert(nullptr, m_list.head, volume); }
    // Unlinks the head and gives its volume back to the caller, who then owns
    // it; null when the list is empty.
    FiFileVolume* PopFront();

    // Destroys every volume from the head, then deletes every node.
    void DestroyAll();

    Node* GetHead() const { return m_list.head; }
    Node* GetTail() const { return m_list.tail; }
    u32 GetCount() const { return m_list.count; }

private:
    FcList<FiFileVolume*> m_list;
};
