#include <ovelbase/Model.h>
#include <ovelbase/Observer.h>
#include <ovelbase/Subject.h>

#include "Library.h"

#include <ovel/trace.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

Observer::Observer() = default;
Observer::~Observer() = default;

Subject::Subject() = default;
Subject::~Subject() = default;

void Subject::Update(Subject*) {}

namespace {

// Walks a snapshot of the list so that an observer may detach itself (or
// others) from inside Update; an observer detached meanwhile is skipped.
void NotifyAll(const Subject& owner, const std::vector<Observer*>& observers, Subject* subject) {
    const std::vector<Observer*> snapshot = observers;
    try {
        for (Observer* observer : snapshot) {
            if (owner.IsExist(observer)) observer->Update(subject);
        }
    } catch (...) {
        ovel::Trace(L"\nObserver Notify Exception!!!");
    }
}

}  // namespace

void Subject::Notify(Subject* subject) { NotifyAll(*this, m_observers, subject); }

void Subject::Notify() { NotifyAll(*this, m_observers, this); }

void Subject::Attach(Observer* observer) {
    if (observer && !IsExist(observer)) m_observers.push_back(observer);
}

void Subject::Detach(Observer* observer) {
    auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it != m_observers.end()) m_observers.erase(it);
}

int Subject::GetObserverCount() const { return static_cast<int>(m_observers.size()); }

Observer* Subject::GetObserver(int index) const {
    if (index < 0 || index >= GetObserverCount()) return nullptr;
    return m_observers[static_cast<size_t>(index)];
}

bool Subject::IsExist(Observer* observer) const {
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

namespace {

// The demangled name qualifies a class by its enclosing classes and
// namespaces alike. Command names carry only the classes ("Outer::Inner"),
// and the suite keeps its classes in the global namespace, so anonymous
// namespaces and the suite's own namespace "ovel" are dropped; any other
// qualifier is kept.
std::string StripNamespaces(std::string name) {
    static const char kAnonymous[] = "(anonymous namespace)::";
    for (size_t pos; (pos = name.find(kAnonymous)) != std::string::npos;)
        name.erase(pos, sizeof(kAnonymous) - 1);
    static const char kSuite[] = "ovel::";
    if (name.compare(0, sizeof(kSuite) - 1, kSuite) == 0) name.erase(0, sizeof(kSuite) - 1);
    return name;
}

}  // namespace

std::string Subject::GetSubjectName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return StripNamespaces(status == 0 && demangled ? demangled.get() : mangled);
}

std::wstring Subject::GetSubjectNameW() const {
    std::wstring out;
    string2wstring(out, GetSubjectName());
    return out;
}

Model::Model() = default;
Model::~Model() = default;
