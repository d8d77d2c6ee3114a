#pragma once

#include <ovelbase/OvelBaseApi.h>
#include <ovelbase/Model.h>
#include <ovelbase/Observer.h>

#include <windows.h>

class View;

// Built on a view; observes the view's model until destroyed.
class OVELBASE_API Controller : public Observer {
public:
    explicit Controller(View* view);

    void Update(Subject* subject) override;  // forwards to OnModelUpdate
    virtual void OnModelUpdate(Subject* subject);  // does nothing
    // Whether the message was handled; its result in `result`.
    virtual bool OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    ~Controller() override;

    View* GetView() const;
    Model* GetModel() const;

private:
    Model* m_pModel;
    View* m_pView;
};
