/*
 * Checks how a View, the Controller it creates and the Model they observe are wired together,
 * replaced, notified and torn down. The view and controller subclasses append a line to one shared
 * log on each model update, and the controller also on destruction, so the tests can compare the
 * exact order of events. A view has no controller until Initialize is called.
 */
#include <ovelbase/Controller.h>
#include <ovelbase/View.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_log;

class PageController : public Controller {
public:
    PageController(View* view, int serial) : Controller(view), serial(serial) {}
    ~PageController() override { g_log.push_back("~controller" + std::to_string(serial)); }
    void OnModelUpdate(Subject* s) override {
        g_log.push_back("controller" + std::to_string(serial) + ":" + s->GetSubjectName());
    }
    int serial;
};

class PageView : public View {
public:
    explicit PageView(Model* model) : View(model) {}
    void OnModelUpdate(Subject* s) override { g_log.push_back("view:" + s->GetSubjectName()); }
    // Pre-increment numbers controllers from 1 per view, so a second Initialize yields serial 2
    // and the log tells the replaced controller from its successor.
    Controller* CreateController() override { return new PageController(this, ++made); }
    int made = 0;
};

class ViewTest : public ::testing::Test {
protected:
    // Views local to a test body log their controller's destruction after the last expectation, so
    // leftovers must be cleared before the next test.
    void SetUp() override { g_log.clear(); }
};

TEST_F(ViewTest, NullModelAttachesNowhere) {
    auto* view = new PageView(nullptr);
    EXPECT_EQ(view->GetModel(), nullptr);
    view->Initialize();
    ASSERT_NE(view->GetController(), nullptr);
    EXPECT_EQ(view->GetController()->GetModel(), nullptr);
    EXPECT_EQ(view->GetController()->GetView(), view);
    delete view;
    EXPECT_EQ(g_log, std::vector<std::string>{"~controller1"});
}

TEST_F(ViewTest, ViewAttachesFirstAndReplacedControllerMovesToTheEnd) {
    Model model;
    // Declared after the model so that it is destroyed first, while the model it detaches from
    // still exists.
    PageView view(&model);
    EXPECT_EQ(view.GetController(), nullptr);
    ASSERT_EQ(model.GetObserverCount(), 1);
    view.Initialize();
    Controller* first = view.GetController();
    ASSERT_EQ(model.GetObserverCount(), 2);
    EXPECT_EQ(model.GetObserver(0), &view);
    EXPECT_EQ(model.GetObserver(1), first);

    view.Initialize();
    Controller* second = view.GetController();
    // Only serial 1 is gone; the count below stays at 2 because its successor took over the freed
    // place.
    EXPECT_EQ(g_log, std::vector<std::string>{"~controller1"});
    ASSERT_EQ(model.GetObserverCount(), 2);
    EXPECT_EQ(model.GetObserver(1), second);
    EXPECT_EQ(second->GetModel(), &model);
}

TEST_F(ViewTest, ModelNotifiesViewThenController) {
    Model model;
    PageView view(&model);
    view.Initialize();
    model.Notify();
    EXPECT_EQ(g_log, (std::vector<std::string>{"view:Model", "controller1:Model"}));
}

TEST_F(ViewTest, DestroyingTheViewDestroysAndDetachesBoth) {
    Model model;
    {
        PageView view(&model);
        view.Initialize();
    }
    EXPECT_EQ(model.GetObserverCount(), 0);
    EXPECT_EQ(g_log, std::vector<std::string>{"~controller1"});
    model.Notify();  // nobody left to call
    EXPECT_EQ(g_log.size(), 1u);
}

TEST_F(ViewTest, BaseControllerMessageDefaults) {
    Model model;
    PageView view(&model);
    struct Bare : Controller {
        using Controller::Controller;
    } bare(&view);
    // An arbitrary non-zero start value shows that the five-argument OnMsg leaves result
    // untouched.
    LRESULT result = 77;
    EXPECT_FALSE(bare.OnMsg(nullptr, WM_USER, 1, 2, result));
    EXPECT_EQ(result, 77);
    EXPECT_EQ(bare.OnMsg(nullptr, WM_USER, 1, 2), 0);
    EXPECT_EQ(bare.GetView(), &view);
    model.Notify();  // the base model-update hook does nothing
    EXPECT_EQ(g_log, std::vector<std::string>{"view:Model"});
}

}  // namespace
