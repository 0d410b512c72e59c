/*
 * Steps through a linked class list, passing over classes the predicate rejects. First and Next
 * both give Seek a starting point, and Seek stores where it stopped for Next to resume from.
 */
#include "core/object/FcClassIterator.h"

#include "core/object/FcClassPredicate.h"
#include "core/object/FcModuleRegistry.h"
#include "core/object/FiClass.h"

FcClassIterator::FcClassIterator(const FcClassPredicate* predicate, const FcModuleRegistry* registry)
    : m_predicate(predicate), m_registry(registry != nullptr ? registry : FcModuleRegistry::Instance())
{
}

FiClass* FcClassIterator::Seek(FiClass* start)
{
    FiClass* c = start;
    while (c != nullptr && m_predicate != nullptr && !m_predicate->Matches(c)) {
        c = c->GetNext();
    }
    m_current = c;
    return c;
}

FiClass* FcClassIterator::First()
{
    return Seek(m_registry->GetClasses());
}

FiClass* FcClassIterator::Next()
{
    // After the end this stays null until First or Seek restarts the walk.
    return m_current != nullptr ? Seek(m_current->GetNext()) : nullptr;
}
