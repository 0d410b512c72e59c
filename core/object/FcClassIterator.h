#pragma once

class FcClassPredicate;
class FcModuleRegistry;
class FiClass;

// Walks a class list (the program's registry by default) from its head, the
// most recently registered class, visiting the classes that the predicate
// accepts; without a predicate every class.
//
//     FcClassRelationPredicate apps(FiApp::GetStaticClass(), FcClassRelationPredicate::kDerived);
//     FcClassIterator it(&apps);
//     for (FiClass* c = it.First(); c != nullptr; c = it.Next()) { ... }
class FcClassIterator {
public:
    explicit FcClassIterator(const FcClassPredicate* predicate = nullptr, const FcModuleRegistry* registry = nullptr);

    // Makes the current class the first accepted one from start on along the
    // next links; null when none is left.
    FiClass* Seek(FiClass* start);
    // Seek from the head of the list, or from the class after the current one.
    FiClass* First();
    FiClass* Next();
    FiClass* Current() const { return m_current; }

private:
    FiClass* m_current = nullptr;
    const FcClassPredicate* m_predicate;
    const FcModuleRegistry* m_registry;
};
