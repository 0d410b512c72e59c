#pragma once

#include "core/containers/FcArray.h"
#include "core/containers/FcListNode.h"

#include <new>

// The engine's doubly linked list of values. It owns its nodes; a node that
// cannot be made leaves the list as it was and is reported (null / false).
template <typename T>
class FcList {
public:
    // A value node; deleting it destroys the value and unlinks it.
    struct Node : FcListNode {
        explicit Node(const T& initial) : value(initial) {}
        Node* Next() const { return static_cast<Node*>(next); }
        Node* Prev() const { return static_cast<Node*>(prev); }

        T value;
    };

    Node* head = nullptr;
    Node* tail = nullptr;
    u32 count = 0;

    FcList() = default;
    // Lists are not copied implicitly: copy values with AppendAll, which
    // can report running out of memory.
    FcList(const FcList&) = delete;
    FcList& operator=(const FcList&) = delete;
    ~FcList() { Clear(); }

    // A new node holding a copy of value, after the node after or else before
    // the node before; with neither it goes after the tail (on an empty list
    // it becomes the only node). Null when memory runs out.
    Node* Insert(const T& value, Node* after = nullptr, Node* before = nullptr)
    {
        Node* node = MakeNode(value);
        if (node == nullptr) {
            return nullptr;
        }
        if (after != nullptr) {
            InsertAfter(node, after);
        } else if (before != nullptr) {
            InsertBefore(node, before);
        } else if (tail != nullptr) {
            InsertAfter(node, tail);
        }
        Adopt(node, node, 1);
        return node;
    }

    static FcListNode* InsertAfter(FcListNode* node, FcListNode* position)
    {
        return FcListNode::InsertAfter(node, position);
    }

    static FcListNode* InsertBefore(FcListNode* node, FcListNode* position)
    {
        return FcListNode::InsertBefore(node, position);
    }

    // Appends copies of all of other's values (other may be this list). The
    // copies are made first, so running out of memory changes nothing.
    bool AppendAll(const FcList& other)
    {
        Node* first = nullptr;
        Node* last = nullptr;
        u32 made = 0;
        for (Node* node = other.head; node != nullptr; node = node->Next()) {
            Node* copy = MakeNode(node->value);
            if (copy == nullptr) {
                DeleteChain(first);
                return false;
            }
            if (last != nullptr) {
                FcListNode::InsertAfter(copy, last);
            } else {
                first = copy;
            }
            last = copy;
            ++made;
        }
        if (first == nullptr) {
            return true;
        }
        if (tail != nullptr) {
            InsertAfter(first, tail);
        }
        Adopt(first, last, made);
        return true;
    }

    // Deletes one node of this list, its value with it.
    void Remove(Node* node)
    {
        if (head == node) {
            head = node->Next();
        }
        if (tail == node) {
            tail = node->Prev();
        }
        delete node;
        --count;
    }

    // Deletes every node, head first.
    void Clear()
    {
        while (head != nullptr) {
            Node* node = head;
            head = node->Next();
            if (tail == node) {
                tail = node->Prev();
            }
            delete node;
            --count;
        }
    }

    FiOutputArchive& Write(FiOutputArchive& archive) const
    {
        archive.BeginBlock("FcList");
        archive.Nat32(count);
        for (const Node* node = head; node != nullptr; node = node->Next()) {
            WriteContainerValue(archive, node->value);
        }
        archive.EndBlock();
        return archive;
    }

    // Appends the values read after the nodes already in the list.
    FiInputArchive& Read(FiInputArchive& archive)
    {
        if (!archive.BeginBlock("FcList")) {
            return archive;
        }
        u32 n = 0;
        archive.FieldName("item_count");
        archive.Nat32(&n);
        if (CheckReadCount(archive, n)) {
            for (u32 i = 0; i < n; ++i) {
                T value{};
                archive.FieldName("item");
                ReadContainerValue(archive, value);
                if (archive.Failed()) {
                    break;
                }
                if (Insert(value, tail) == nullptr) {
                    archive.Fail("out of memory for the list items read");
                    break;
                }
            }
        }
        archive.EndBlock();
        return archive;
    }

private:
    static Node* MakeNode(const T& value)
    {
        if constexpr (FcFallibleCopy<T>) {
            Node* node = new Node(T());
            if (node != nullptr && !node->value.Assign(value)) {
                delete node;
                return nullptr;
            }
            return node;
        } else {
            return new Node(value);
        }
    }

    static void DeleteChain(Node* first)
    {
        while (first != nullptr) {
            Node* following = first->Next();
            delete first;
            first = following;
        }
    }

    // Takes in the chain first..last, already spliced into place.
    void Adopt(Node* first, Node* last, u32 added)
    {
        if (first->prev == nullptr) {
            head = first;
        }
        if (last->next == nullptr) {
            tail = last;
        }
        count += added;
    }
};

template <typename T>
FiOutputArchive& Write(FiOutputArchive& archive, const FcList<T>& list)
{
    return list.Write(archive);
}

template <typename T>
FiInputArchive& Read(FiInputArchive& archive, FcList<T>& list)
{
    return list.Read(archive);
}
