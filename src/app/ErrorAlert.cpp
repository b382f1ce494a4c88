#include "app/ErrorAlert.h"

#include "controls/ModalFocus.h"
#include "library/LibrarySlice.h"
#include "library/LibraryStore.h"

#include <QApplication>
#include <QMessageBox>

namespace app {

ErrorAlert::ErrorAlert(library::LibraryStore& library, QWidget& window)
    : QObject(&window), m_library(library), m_window(window)
{
    connect(&m_library.rootState(), &library::LibrarySliceSignals::valueChanged, this, &ErrorAlert::follow);
    follow();
}

void ErrorAlert::follow()
{
    const auto& error = m_library.rootState().value().errorMessage;
    if (!error) {
        if (m_box)
            m_box->done(QMessageBox::Ok);
        return;
    }
    const QString text = QString::fromStdString(*error);
    if (m_box) {
        m_box->setInformativeText(text);
        return;
    }
    m_box = new QMessageBox(QMessageBox::Warning, tr("Vellomarine"), tr("Something went wrong"), QMessageBox::Ok,
                            &m_window);
    m_box->setObjectName("errorAlert");
    m_box->setTextFormat(Qt::PlainText);
    m_box->setInformativeText(text);
    m_box->setEscapeButton(QMessageBox::Ok);
    m_box->setWindowModality(Qt::WindowModal);
    m_box->setAttribute(Qt::WA_DeleteOnClose);
    // The keys and the next click belong to the window again once the alert is gone: they go
    // where they went before it if that can still take them (else to the overlay open now, or
    // the grid or editor), not to a window the desktop has yet to activate.
    QPointer<QWidget> focus = m_window.focusWidget();
    connect(m_box, &QMessageBox::finished, this, [this, focus] {
        m_box = nullptr;
        m_library.setErrorMessage(std::nullopt);
        if (m_box)
            return; // the next error's alert took over
        m_window.activateWindow();
        controls::ModalFocus::giveKeysBack(m_window, focus);
    });
    m_box->open();
}

} // namespace app
