#pragma once
// Runs a form's handlers from Qt signals: a failure goes to the error box
// (no exception may cross Qt's event dispatch) and the form stays as it is.

#include "ui/ui.h"

#include <QObject>

#include <exception>

namespace engine {

template <class Handler>
void guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ui::show_error(e.what());
    }
}

// Connects the sender's signal to a handler of the form, run guarded.
template <class Sender, class Signal, class Form>
void handle(Sender* sender, Signal signal, Form* form, void (Form::*handler)()) {
    QObject::connect(sender, signal, form, [form, handler] { guarded([&] { (form->*handler)(); }); });
}

}  // namespace engine
