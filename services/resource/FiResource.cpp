/*
 * Names resources, ends their lives and loads them by name. A load asks the class's index first
 * and reads the file only on a miss; naming the result enters it in the index, so the next request
 * finds it. Failures are reported once per name, by way of a set of names that one lock guards.
 */
#include "services/resource/FiResource.h"

#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "services/resource/FcResourceClass.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

FC_DEFINE_MODULE(GetResourceModule, "FResource")

FC_DEFINE_ABSTRACT_RESOURCE_CLASS(FiResource, FiObject, GetResourceModule)
{
}

void FiResource::SetName(const FcString& name)
{
    if (name == m_name) {
        return;
    }
    FiClass* c = GetClass();
    if (c != nullptr) {
        // Removal finds the entry by the current name, so it has to come before m_name changes;
        // otherwise the old name would still lead here.
        c->RemoveInstance(this);
    }
    m_name = name;
    if (c != nullptr) {
        // Counts the object again after the removal uncounted it. An empty new name leaves it
        // counted but not indexed.
        c->AddInstance(this);
    }
}

void FiResource::OnUnreferenced()
{
    // A load that is still open owns what it made: it destroys it should it
    // fail, and asks again once it lets go of it.
    if (m_name.IsEmpty() && !FcObjectLoadScope::DeferUnreferenced(this, &RecheckUnreferenced)) {
        Destroy();
    }
}

void FiResource::RecheckUnreferenced(FiObject* object)
{
    FiResource* resource = CastObject<FiResource>(object);
    // A holder may have taken a reference while the load was open. Going back through
    // OnUnreferenced also looks at the name again, which may have been set meanwhile.
    if (resource != nullptr && resource->GetReferenceCount() == 0) {
        resource->OnUnreferenced();
    }
}

FiResource* LoadResource(FiClass* c, const char* name, FsObjectLoadReport& report)
{
    // Clears what an earlier load left in a report that is used again.
    report = FsObjectLoadReport();
    if (c == nullptr || name == nullptr || !c->IsDerivedFrom(FiResource::GetStaticClass())) {
        report.message = "no resource class";
        return nullptr;
    }
    FcString mapped = name;
    const u32 length = mapped.GetLength();
    if (length >= 3) {
        const FcString ending = mapped.Right(3);
        // No dot is asked for, just the last three letters: "fonts/a.ftx" becomes "fonts/a.fab".
        if (ending == "ftx" || ending == "wav") {
            mapped = mapped.Left(length - 3) + "fab";
        }
    }
    FiResource* found = CastObject<FiResource>(c->FindInstance(mapped));
    if (found != nullptr) {
        report.status = FsObjectLoadReport::kLoaded;
        return found;
    }
    FiResource* loaded = CastObject<FiResource>(LoadBinaryObjectFile(mapped, c, report));
    if (loaded != nullptr) {
        // Indexed under the mapped name, so later requests for the "ftx" and the "fab" form find
        // the same resource.
        loaded->SetName(mapped);
    } else if (report.status == FsObjectLoadReport::kLoaded) {
        // Read whole, but nothing of the class came of it.
        report.status = FsObjectLoadReport::kFailed;
        report.message = mapped + ": holds no " + c->GetName();
    }
    return loaded;
}

namespace {

std::mutex s_warnedLock;
// The set is made on first use, so it exists even for a warning given while other globals are
// being built. Callers hold s_warnedLock for as long as they use it.
std::set<std::string>& WarnedNames()
{
    static std::set<std::string> names;
    return names;
}

} // namespace

bool WasResourceWarned(const char* name)
{
    const std::lock_guard<std::mutex> lock(s_warnedLock);
    // The null test comes first because the lookup makes a std::string from name.
    return name != nullptr && WarnedNames().count(name) != 0;
}

FiResource* LoadResource(FiClass* c, const char* name)
{
    FsObjectLoadReport report;
    FiResource* loaded = LoadResource(c, name, report);
    // Bad arguments and classes whose policy is kLoadSkip give null without a warning.
    if (loaded != nullptr || name == nullptr || c == nullptr || !c->IsDerivedFrom(FiResource::GetStaticClass()) ||
        c->load_policy == FiClass::kLoadSkip) {
        return loaded;
    }
    WarnContentUnusable(name, report);
    return loaded;
}

void WarnContentUnusable(const char* name, const char* what, const char* reason)
{
    if (name == nullptr) {
        return;
    }
    bool first = false;
    {
        const std::lock_guard<std::mutex> lock(s_warnedLock);
        // Testing and marking are one step under the lock, so of two threads with the same name
        // only one prints. The lock is released before the printing.
        first = WarnedNames().insert(name).second;
    }
    if (first) {
        // A reason that names the file already is not made to name it twice.
        std::string why = reason != nullptr && reason[0] != '\0' ? reason : "no reason given";
        const std::string prefix = std::string(name) + ": ";
        // For "a.fab", the reason "a.fab: holds no FcFont" is cut to "holds no FcFont". A reason
        // that is nothing but the prefix is kept, so the brackets are not empty.
        if (why.size() > prefix.size() && why.compare(0, prefix.size(), prefix) == 0) {
            why.erase(0, prefix.size());
        }
        std::fprintf(stderr, "warning: %s: %s, going on without it (%s)\n", name, what, why.c_str());
    }
}

void ForgetContentWarnings()
{
    const std::lock_guard<std::mutex> lock(s_warnedLock);
    WarnedNames().clear();
}

void WarnContentUnusable(const char* name, const FsObjectLoadReport& report)
{
    // Any status other than these two is reported as damaged.
    const char* what = report.status == FsObjectLoadReport::kNotFound ? "missing"
                       : report.status == FsObjectLoadReport::kRefused ? "refused"
                                                                       : "damaged";
    WarnContentUnusable(name, what, report.message.GetChars());
}
