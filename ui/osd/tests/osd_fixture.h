// In-process fixture of the OSD controllers: the public API bound to the
// fake command module beside this program, a view that records what the
// model shows at each notification, and the base timer's ticks dispatched
// as the timer window would.
#pragma once

#include <osdcontrol/model_keys.h>

#include <ovelbase/Timer.h>
#include <ovelbase/View.h>

#include <testsupport/fakecmd.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace osdtest {

// What the model held when it notified.
struct Shown {
    int map_code;
    int level;
    int index;
    int erase;
    bool operator==(const Shown& o) const {
        return map_code == o.map_code && level == o.level && index == o.index && erase == o.erase;
    }
};
std::ostream& operator<<(std::ostream& os, const Shown& s);

// A view without pictures: records the model's values at each notification.
template <typename ControllerType>
class RecordingView : public View {
public:
    explicit RecordingView(Model* model) : View(model) { Initialize(); }
    void OnModelUpdate(Subject*) override {
        const Model& m = *GetModel();
        shown.push_back({osd::ReadOr(m, osd::kMapCode, -99), osd::ReadOr(m, osd::kLevel, -99),
                         osd::ReadOr(m, osd::kIndex, -99), osd::ReadOr(m, osd::kErase, -99)});
    }
    Controller* CreateController() override { return new ControllerType(this); }
    ControllerType& controller() { return *static_cast<ControllerType*>(GetController()); }

    std::vector<Shown> shown;
};

// Dispatches the timer's WM_TIMER on the base timer window `count` times.
void Tick(Timer& timer, int count = 1);

// The pushes logged since `mark` (an earlier PushCount()), each as
// "<command> <param 0> <param 1> ...".
size_t PushCount();
std::vector<std::wstring> PushesSince(size_t mark);

// The XML text of a command event as the command client delivers it.
std::string EventXml(const std::string& name, const std::vector<std::string>& results);

// Sets the language ids the controllers see.
void SetLanguages(LANGID ui, LANGID system);

class OsdTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Makes only these commands exist (with their results).
    void Commands(const std::vector<std::pair<std::wstring, std::vector<int>>>& commands);
};

}  // namespace osdtest
