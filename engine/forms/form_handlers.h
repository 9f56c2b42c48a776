#pragma once
// Runs a form's handlers from Qt signals: a failure goes to the error box,
// told in Chinese about the current project (no exception may cross Qt's
// event dispatch), and the form stays as it is.

#include "engine/failure_text.h"
#include "engine/project_info.h"

#include <QObject>

#include <exception>

namespace engine {

template <class Handler>
void guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        show_failure(e, {.project = curxminfo.xmmc, .file = {}});
    }
}

// Connects the sender's signal to a handler of the form, run guarded.
template <class Sender, class Signal, class Form>
void handle(Sender* sender, Signal signal, Form* form, void (Form::*handler)()) {
    QObject::connect(sender, signal, form, [form, handler] { guarded([&] { (form->*handler)(); }); });
}

}  // namespace engine
