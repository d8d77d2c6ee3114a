#pragma once

#include <ovelbase/OvelBaseApi.h>
#include <ovelbase/Observer.h>

#include <string>
#include <vector>

// Ordered list of observers (not owned): no nulls, no duplicates.
class OVELBASE_API Subject : public Observer {
public:
    Subject();
    ~Subject() override;

    void Update(Subject* subject) override;  // does nothing
    // Call every observer's Update in attachment order; the first exception
    // ends the walk and is not passed on.
    virtual void Notify(Subject* subject);
    virtual void Notify();

    void Attach(Observer* observer);
    void Detach(Observer* observer);
    int GetObserverCount() const;
    Observer* GetObserver(int index) const;  // null outside the list
    bool IsExist(Observer* observer) const;

    // Qualified class name of the dynamic type, e.g. "CmdLCDBrightness::SetBrightnessLevel".
    std::string GetSubjectName() const;
    std::wstring GetSubjectNameW() const;

private:
    std::vector<Observer*> m_observers;
};
