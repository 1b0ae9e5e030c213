// ミツケタロウ: start-up. The application, its texts, its title, the main window, the message loop.

#include "window/Main.h"
#include "platform/Forms.h"
#include "window/MitsuketarouIcon.xpm"
#include "window/Texts.h"

int main(int argc, char* argv[]) {
    TApplication application(argc, argv);
    Application->Initialize();
    // Every text is converted here, before any window, so that no handler converts one later
    // and nothing after this point can find CP932 missing.
    if (!PrepareTextsOrExplain()) {
        return 1;
    }
    Application->SetTitle(ApplicationTitle);
    Application->SetIcon(MitsuketarouIcon);
    Application->CreateForm(MainForm);
    Application->Run();
    delete MainForm;
    return 0;
}
