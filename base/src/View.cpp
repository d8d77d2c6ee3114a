/*
 * Ties a View and its Controller to one Model as observers: both attach on construction, detach on
 * destruction and pass Update on to OnModelUpdate. The View owns the Controller but not the Model,
 * which must outlive both.
 */
#include <ovelbase/Controller.h>
#include <ovelbase/View.h>

View::View(Model* model) : m_pModel(model), m_pController(nullptr) {
    if (m_pModel) m_pModel->Attach(this);
}

View::~View() {
    if (m_pModel) m_pModel->Detach(this);
    delete m_pController;  // detaches itself from the model
}

void View::Update(Subject* subject) { OnModelUpdate(subject); }

void View::Initialize() {
    delete m_pController;
    // Cleared before CreateController runs, so that an exception there does not leave a deleted
    // pointer for the destructor to delete again.
    m_pController = nullptr;
    m_pController = CreateController();
}

Model* View::GetModel() const { return m_pModel; }
Controller* View::GetController() const { return m_pController; }

Controller::Controller(View* view) : m_pModel(view ? view->GetModel() : nullptr), m_pView(view) {
    if (m_pModel) m_pModel->Attach(this);
}

Controller::~Controller() {
    if (m_pModel) m_pModel->Detach(this);
}

void Controller::Update(Subject* subject) { OnModelUpdate(subject); }
void Controller::OnModelUpdate(Subject*) {}
bool Controller::OnMsg(HWND, UINT, WPARAM, LPARAM, LRESULT&) { return false; }
LRESULT Controller::OnMsg(HWND, UINT, WPARAM, LPARAM) { return 0; }

View* Controller::GetView() const { return m_pView; }
Model* Controller::GetModel() const { return m_pModel; }
