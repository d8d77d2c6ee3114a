// A program built from the public headers and the import library alone:
// it derives from and calls every exported class, and catches each
// exception type the library raises.
#include <ovelbase/OvelBase.h>

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Running count of failed checks. main prints the verdict from it and returns 1 as soon as it is
// nonzero.
int g_failures = 0;

// Reports and carries on, so a single run lists further failures after the first one; a false
// result does not leave the calling function.
void Check(bool ok, const char* what) {
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++g_failures;
    }
}

struct Watcher : Observer {
    void Update(Subject* s) override { last = s; ++calls; }
    Subject* last = nullptr;
    int calls = 0;
};

// The nesting is part of the test: UseCommands expects the command to be named
// "CmdConsumer::Probe", with the anonymous namespace left out.
struct CmdConsumer {
    class Probe : public Command {
    public:
        // Registration order fixes the indexes used later: "Level" is parameter 0, "Text" is
        // result 0 and "Sink" is event 0. Reordering these calls breaks Run and UseCommands. Names
        // are given both as narrow and as wide text so that both spellings are compiled and
        // linked.
        Probe() {
            SetDesc(L"consumer probe");
            AddParam("Level", 0, L"level");
            AddParam(L"Names", 3, L"names");
            AddResult("Text", 1, L"text");
            AddEvent("Sink", 4, L"sink");
        }
        // Hands out a new heap object that the caller must delete, as UseCommands does.
        Command* GetInstance() override { return new Probe; }
        void Run() override {
            int level = 0;
            GetParam(0, level);
            SetResult(0, std::wstring(L"level ") + std::to_wstring(level));
        }
    };
};

class PageController : public Controller {
public:
    explicit PageController(View* v) : Controller(v) {}
    void OnModelUpdate(Subject*) override { ++updates; }
    LRESULT OnMsg(HWND, UINT message, WPARAM, LPARAM) override { return message == WM_USER ? 1 : 0; }
    int updates = 0;
};

class PageView : public View {
public:
    explicit PageView(Model* m) : View(m) {}
    void OnModelUpdate(Subject*) override { ++updates; }
    Controller* CreateController() override { return new PageController(this); }
    int updates = 0;
};

struct Ticker : Timer {
    void OnTimer() override { ++ticks; }
    int ticks = 0;
};

struct Worker : Thread {
    Worker() : Thread(L"consumer") {}
    void OnThread() override { ran = true; }
    bool ran = false;
};

void UseProperty() {
    Property p;
    // Stored under an element key, so the four writes make four separate entries: n[1], s, w and
    // p. That is the count of 4 checked below.
    p.SetValue("n", 1, 42);
    p.SetString("s", "narrow");
    p.SetStringW(std::string("w"), L"wide");
    p.SetPointer("p", &p);
    Check(p.GetValue("n", 1) == 42 && p.GetString("s") == "narrow" && p.GetStringW("w") == L"wide" &&
              p.GetHandle("p") == &p && p.getCount() == 4,
          "Property round trip");
    try {
        // The key exists but holds narrow text, so the integer reader has to throw. The
        // Check(false) after it runs only if the call returns normally.
        p.GetValue("s");
        Check(false, "PropertyException thrown");
    } catch (const PropertyException& e) {
        Check(e.getMessage() == "Property::GetValue(key) Exception, Key= s", "PropertyException text");
    }
    std::wstring w;
    string2wstring(w, "abc");
    std::string s;
    wstring2string(s, w);
    Check(s == "abc", "text conversion");
}

void UseSubjects() {
    Model model;
    Watcher watcher;
    model.Attach(&watcher);
    model.Notify();
    Check(watcher.calls == 1 && watcher.last == &model && model.GetSubjectName() == "Model", "Model notify");
    Subject subject;
    subject.Attach(&watcher);
    // The observer must receive the subject given as argument, here the model, and not the one
    // whose Notify was called.
    subject.Notify(&model);
    Check(watcher.last == &model && subject.GetObserverCount() == 1, "Subject notify");
    subject.Detach(&watcher);
    Check(!subject.IsExist(&watcher), "Subject detach");
}

void UseCommands() {
    CmdConsumer::Probe proto;
    Command* cmd = proto.GetInstance();
    cmd->SetParam(0, 7);
    // Parameter 0 was set to 7, so Run reads 7 and stores "level 7" as result 0.
    cmd->Run();
    std::wstring text;
    cmd->GetResult(0, text);
    Check(text == L"level 7", "Command run and result");
    Check(cmd->GetCommandDesc()->GetCommandNameW() == L"CmdConsumer::Probe" && Command::COMMAND_TYPE == 0,
          "Command name");
    Watcher watcher;
    cmd->Attach(&watcher);
    // The watcher was attached after Run, so the single call counted here comes from clearing the
    // run flag.
    cmd->SetRunFlag(false);
    Check(watcher.calls == 1, "Command end notifies");
    try {
        cmd->SetEvent(0, 1);
        Check(false, "CommandDescException thrown");
    } catch (const CommandDescException& e) {
        Check(e.getMessageW() == L"Property::GetEvent(key,value) Exception, idx= 0", "CommandDescException text");
    }
    delete cmd;

    CommandDesc desc;
    desc.AddResult("Level", 0, L"level");
    CommandParamDesc* d = desc.GetResultAt(0);
    Check(d && d->GetTypeName() == "VALUE" && desc.GetDescW().find(L"[RESULT]") != std::wstring::npos,
          "CommandDesc and CommandParamDesc");
}

void UseViews() {
    Model model;
    // Allocated on the heap so that it can be destroyed while the model is still alive; the
    // observer count is then read from the model and must be back to 0.
    auto* view = new PageView(&model);
    view->Initialize();
    model.Notify();
    // The cast is valid because PageView::CreateController builds a PageController.
    auto* controller = static_cast<PageController*>(view->GetController());
    Check(view->updates == 1 && controller->updates == 1 && controller->GetModel() == &model, "View and Controller");
    Check(controller->OnMsg(nullptr, WM_USER, 0, 0) == 1, "Controller OnMsg");
    delete view;
    Check(model.GetObserverCount() == 0, "View teardown");
}

void UseTimer() {
    OVELBASE_Init();
    Ticker t;
    t.StartTimer(10);
    Check(Timer::GetWindow() != nullptr && Timer::m_hWnd == Timer::GetWindow(), "timer window");
    // Unsigned subtraction keeps the 30 second limit right even if the tick count wraps: from
    // 0xFFFFFFF0 to 0x10 the difference is 0x20, or 32 ms. Ticks arrive as window messages, so
    // this thread has to dispatch them itself, sleeping at most 10 ms between rounds.
    DWORD start = ::GetTickCount();
    while (t.ticks < 2 && ::GetTickCount() - start < 30000) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    Check(t.ticks >= 2, "Timer ticks");
    t.StopTimer();
    OVELBASE_Exit();
    Check(Timer::GetWindow() == nullptr, "OVELBASE_Exit");
}

void UseThreads() {
    Worker w;
    w.StartThread();
    // StopThread waits for the body to return, which is why the plain bool can be read afterwards.
    w.StopThread();
    Check(w.ran && w.getName() == L"consumer" && Thread::P_NORMAL == 0, "Thread");
    // The process id keeps two runs at the same time from sharing one kernel object.
    std::wstring name = L"OvelBaseConsumer_" + std::to_wstring(::GetCurrentProcessId());
    Mutex m(name.c_str());
    Check(m.getMutexHandle() != nullptr && Thread::wait(name.c_str(), 30000), "Mutex wait");
    Thread::release(name.c_str());
    // Closes the last handle, so the name disappears and the zero-timeout wait below finds no
    // mutex. The ownership taken by wait has to be given back first, by name.
    m.release();
    try {
        Thread::wait(name.c_str(), 0);
        Check(false, "ThreadException thrown");
    } catch (const ThreadException& e) {
        Check(e.getMessage() == L"Mutex not found", "ThreadException text");
    }
}

}  // namespace

int main() {
    UseProperty();
    UseSubjects();
    UseCommands();
    UseViews();
    UseTimer();
    UseThreads();
    std::printf("%s\n", g_failures == 0 ? "consumer: all checks passed" : "consumer: checks failed");
    return g_failures == 0 ? 0 : 1;
}
