#pragma once

#include <ovelbase/OvelBaseApi.h>
#include <ovelbase/Model.h>
#include <ovelbase/Observer.h>

class Controller;

// Observes its model from construction; owns the controller that
// Initialize() makes with CreateController().
class OVELBASE_API View : public Observer {
public:
    explicit View(Model* model);  // a null model is accepted
    ~View() override;             // detaches, destroys the controller

    void Update(Subject* subject) override;  // forwards to OnModelUpdate
    virtual void Initialize();               // replaces the controller
    virtual void OnModelUpdate(Subject* subject) = 0;
    virtual Controller* CreateController() = 0;

    Model* GetModel() const;
    Controller* GetController() const;

private:
    Model* m_pModel;
    Controller* m_pController;
};
