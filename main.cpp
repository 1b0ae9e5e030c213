// ミツケタロウ: start-up. The application, its title, the main window, the message loop.

#include <QApplication>

#include "Forms.h"
#include "Main.h"
#include "MitsuketarouIcon.xpm"

namespace {

const std::string ApplicationTitle =
    "\x83\x7E\x83\x63\x83\x50\x83\x5E\x83\x8D\x83\x45";  // ミツケタロウ

}  // namespace

int main(int argc, char* argv[]) {
    QApplication qtApplication(argc, argv);
    TApplication application;
    Application->Initialize();
    Application->SetTitle(ApplicationTitle);
    Application->SetIcon(MitsuketarouIcon);
    Application->CreateForm(MainForm);
    Application->Run();
    delete MainForm;
    return 0;
}
