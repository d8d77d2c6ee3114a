/*
 * Checks how a Subject keeps its observers, notifies them and names itself. Observers are held as
 * plain pointers in attach order, and most tests attach Recorder objects that append to a shared
 * log, so the order and the subject passed can be compared as one vector. The name comes from the
 * dynamic type, and the small classes declared first supply the different nestings and namespaces
 * for it.
 */
#include <ovelbase/Model.h>
#include <ovelbase/Subject.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

// Names as the suite spells them: feature classes in the global namespace
// with the operation nested inside.
struct CmdNameProbe {
    class Nested : public Subject {};
    struct Deeper {
        class Inner : public Subject {};
    };
};
class TopLevelSubject : public Subject {};

namespace ovel {
// Its expected name is just "SuiteNamespaced", while the class in namespace other keeps its
// qualifier.
class SuiteNamespaced : public Subject {};
}  // namespace ovel
namespace other {
class Namespaced : public Subject {};
}  // namespace other

namespace {

// Records each Update as "<name>:<subject>".
struct Recorder : Observer {
    Recorder(std::vector<std::string>& log, std::string name, bool throws = false)
        : log(log), name(std::move(name)), throws(throws) {}
    void Update(Subject* subject) override {
        // The entry is written before the throw, so an observer that fails still shows up in the
        // log. A null subject is logged as "null" instead of being dereferenced.
        log.push_back(name + ":" + (subject ? subject->GetSubjectName() : "null"));
        if (throws) throw std::runtime_error("observer failed");
    }
    // A reference to the test's vector, which therefore has to be declared before the recorders
    // and outlive them.
    std::vector<std::string>& log;
    std::string name;
    bool throws;
};

struct Outer {
    struct Inner : Subject {};
};

// Reports the name seen from the base class while the base is being built.
struct NamedAtConstruction : Subject {
    // While a base constructor runs, the object's dynamic type is still that base, so the name
    // captured here lacks the derived class.
    NamedAtConstruction() : seen(GetSubjectName()) {}
    std::string seen;
};
struct DerivedFromNamed : NamedAtConstruction {};

TEST(Subject, AttachIgnoresNullAndDuplicates) {
    std::vector<std::string> log;
    Recorder a(log, "A"), b(log, "B");
    Subject s;
    s.Attach(&a);
    s.Attach(&b);
    s.Attach(&a);
    s.Attach(nullptr);
    EXPECT_EQ(s.GetObserverCount(), 2);
    EXPECT_EQ(s.GetObserver(0), &a);
    EXPECT_EQ(s.GetObserver(1), &b);
    // Indexes past either end return null rather than failing.
    EXPECT_EQ(s.GetObserver(2), nullptr);
    EXPECT_EQ(s.GetObserver(-1), nullptr);
    EXPECT_TRUE(s.IsExist(&b));
}

TEST(Subject, DetachRemovesOnlyAttachedObservers) {
    std::vector<std::string> log;
    Recorder a(log, "A"), b(log, "B"), c(log, "C");
    Subject s;
    s.Attach(&a);
    s.Attach(&b);
    // Detaching an observer that was never attached changes nothing.
    s.Detach(&c);
    EXPECT_EQ(s.GetObserverCount(), 2);
    s.Detach(&a);
    EXPECT_EQ(s.GetObserverCount(), 1);
    EXPECT_EQ(s.GetObserver(0), &b);
    EXPECT_FALSE(s.IsExist(&a));
}

TEST(Subject, NotifyCallsInAttachOrderAndStopsAtFirstException) {
    std::vector<std::string> log;
    Recorder a(log, "A"), b(log, "B", /*throws=*/true), c(log, "C");
    Model m;
    m.Attach(&a);
    m.Attach(&b);
    m.Attach(&c);
    // B throws after logging, so C is never called, and the exception does not reach the caller of
    // Notify.
    EXPECT_NO_THROW(m.Notify());
    EXPECT_EQ(log, (std::vector<std::string>{"A:Model", "B:Model"}));
}

TEST(Subject, NotifyWithSubjectPassesThatSubject) {
    std::vector<std::string> log;
    Recorder a(log, "A"), b(log, "B");
    Subject s;
    TopLevelSubject other;
    s.Attach(&a);
    s.Attach(&b);
    s.Notify(&other);
    s.Notify(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"A:TopLevelSubject", "B:TopLevelSubject", "A:null", "B:null"}));
}

// An observer may detach itself while being notified: the rest still run.
TEST(Subject, ObserverDetachingItselfDuringNotify) {
    std::vector<std::string> log;
    Subject s;
    // Removes itself from the list that Notify is walking, which is the case where a careless loop
    // would skip the next observer.
    struct SelfDetacher : Observer {
        SelfDetacher(Subject& s, std::vector<std::string>& log) : s(s), log(log) {}
        void Update(Subject*) override {
            log.push_back("D");
            s.Detach(this);
        }
        Subject& s;
        std::vector<std::string>& log;
    } d(s, log);
    Recorder a(log, "A");
    s.Attach(&d);
    s.Attach(&a);
    s.Notify();
    // The second round shows that the removal took effect: D logs once, A logs twice.
    s.Notify();
    EXPECT_EQ(log, (std::vector<std::string>{"D", "A:Subject", "A:Subject"}));
}

TEST(Subject, SubjectNameIsQualifiedDynamicClassName) {
    // The references bind to temporaries, whose lifetime the brace initialisation extends to that
    // of the array, so they are still valid in the loop.
    const struct {
        const Subject& subject;
        const char* expected;
    } cases[] = {
        {Model(), "Model"},
        {Subject(), "Subject"},
        {TopLevelSubject(), "TopLevelSubject"},
        {CmdNameProbe::Nested(), "CmdNameProbe::Nested"},
        {CmdNameProbe::Deeper::Inner(), "CmdNameProbe::Deeper::Inner"},
        {Outer::Inner(), "Outer::Inner"},               // anonymous namespace dropped
        {ovel::SuiteNamespaced(), "SuiteNamespaced"},  // the suite's namespace dropped
        {other::Namespaced(), "other::Namespaced"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.subject.GetSubjectName(), c.expected);
    }
    CmdNameProbe::Nested nested;
    // Asking through a base reference shows that the static type plays no part.
    const Subject& base = nested;
    EXPECT_EQ(base.GetSubjectNameW(), L"CmdNameProbe::Nested");
}

TEST(Subject, NameDuringBaseConstructionIsTheBase) {
    DerivedFromNamed d;
    EXPECT_EQ(d.seen, "NamedAtConstruction");
    EXPECT_EQ(d.GetSubjectName(), "DerivedFromNamed");
}

}  // namespace
