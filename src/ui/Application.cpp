#include "ui/Application.h"

#include "rtl/Exceptions.h"

#include <cstdio>
#include <thread>
#include <utility>

namespace ui {

TApplication::TApplication(rtl::String Title) : FTitle(std::move(Title)) {}

TApplication::~TApplication() {
    // Forms go in reverse order of creation, before the backend they may still point at.
    while (!FForms.empty()) {
        FForms.pop_back();
    }
}

void TApplication::SetBackend(IBackend* Backend) {
    FBackend = Backend;
    FScreen.Attach(Backend);
}

void TApplication::Initialize() {
    if (FBackend != nullptr) {
        FBackend->Initialize();
    }
}

void TApplication::SetMainFormOnTaskBar(bool Value) {
    FMainFormOnTaskBar = Value;
    if (FBackend != nullptr) {
        FBackend->SetMainFormOnTaskBar(Value);
    }
}

void TApplication::HideApplicationWindow() {
    if (FBackend != nullptr) {
        FBackend->HideApplicationWindow();
    }
}

void TApplication::Run() {
    if (FShowMainForm && FMainForm != nullptr) {
        FMainForm->Show();
    }
    if (FBackend != nullptr && !FTerminated) {
        FBackend->Run();
    }
}

void TApplication::Terminate() {
    FTerminated = true;
    if (FBackend != nullptr) {
        FBackend->Terminate();
    }
}

void TApplication::RegionalSettingsChanged() {
    if (OnRegionalSettingsChange) {
        HandleEvent(OnRegionalSettingsChange);
    }
}

void TApplication::HandleEvent(const std::function<void()>& Handler) {
    try {
        Handler();
    } catch (const std::exception& Error) {
        ShowException(Error);
    }
}

void TApplication::ShowException(const std::exception& Error) {
    const auto* Own = dynamic_cast<const rtl::Exception*>(&Error);
    const rtl::String Message = Own != nullptr ? Own->Message() : rtl::Utf8ToString(Error.what());
    {
        struct TBoxUp {
            int& Count;
            ~TBoxUp() { --Count; }
        } BoxUp{++FModalBoxes};
        if (FErrorBox != nullptr) {
            FErrorBox->ShowError(FTitle, Message);
        } else if (FBackend != nullptr) {
            FBackend->ShowError(FTitle, Message);
        } else {
            // Headless and nobody listening: the message must not vanish without a trace.
            std::fprintf(stderr, "%s\n", rtl::StringToUtf8(Message).c_str());
        }
    }
    if (FModalBoxes == 0) {
        for (const auto& Work : std::exchange(FAfterBoxes, {})) {
            Work();
        }
    }
}

void TApplication::AfterModalBoxes(std::function<void()> Work) {
    if (FModalBoxes == 0) {
        Work();
        return;
    }
    FAfterBoxes.push_back(std::move(Work));
}

void TApplication::Wait(std::chrono::milliseconds Time) {
    if (FBackend != nullptr) {
        FBackend->Wait(Time);
    } else {
        std::this_thread::sleep_for(Time);
    }
}

rtl::String TitleFromExeName(rtl::StringView Path) {
    const auto Slash = Path.find_last_of(u"/\\");
    rtl::StringView Name = Slash == rtl::StringView::npos ? Path : Path.substr(Slash + 1);
    Name = Name.substr(0, Name.find(u'.'));
    rtl::String Title(Name);
    for (std::size_t I = 1; I < Title.size(); ++I) {
        if (Title[I] >= u'A' && Title[I] <= u'Z') {
            Title[I] = static_cast<char16_t>(Title[I] - u'A' + u'a');
        }
    }
    return Title;
}

} // namespace ui
