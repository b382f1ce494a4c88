/*
 * Turns the library store's trash signals into message boxes on the main window, and the user's
 * answers back into store runs. A question or a failure builds a box, and offerRun ties its action
 * button to startRun. That calls the store, whose own failure signal can open the next box. The
 * run count, raised in startRun and lowered on the finish signal, decides when the busy cursor
 * appears and goes.
 */
#include "app/TrashAlerts.h"

#include "library/LibraryCommands.h"
#include "library/LibraryStore.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace app {

namespace {

// The box comes back without buttons and unopened; the caller adds them and then opens it. It
// deletes itself on closing, which sets the QPointer members back to null.
QMessageBox* makeBox(QMessageBox::Icon icon, const QString& objectName, const QString& text,
                     const QString& informativeText, QWidget& window)
{
    auto* box = new QMessageBox(icon, QObject::tr("Vellomarine"), text, QMessageBox::NoButton, &window);
    box->setObjectName(objectName);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(informativeText);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

} // namespace

TrashAlerts::TrashAlerts(library::LibraryStore& library, QWidget& window)
    : QObject(&window), m_library(&library), m_window(window)
{
    connect(&library, &library::LibraryStore::trashConfirmationRequested, this,
            &TrashAlerts::onTrashConfirmationRequested);
    connect(&library, &library::LibraryStore::trashFailed, this, &TrashAlerts::onTrashFailed);
    connect(&library, &library::LibraryStore::trashFinished, this, &TrashAlerts::onTrashFinished);
}

TrashAlerts::~TrashAlerts()
{
    // The override cursor is an application-wide stack. However many runs are open, just the first
    // one pushed an entry, so a single restore balances it.
    if (m_runs > 0)
        QApplication::restoreOverrideCursor();
}

void TrashAlerts::startRun(const std::vector<core::Photo>& photos, bool deleteImmediately)
{
    if (!m_library || !m_library->trashPhotos(photos, deleteImmediately))
        return;
    // With two overlapping runs the count goes 0, 1, 2 and the cursor is set once; the finishes
    // take it to 1 and then 0, where it is restored. Counting starts after trashPhotos returns, so
    // the finish signal has to come later than that.
    if (m_runs++ == 0)
        QApplication::setOverrideCursor(Qt::BusyCursor);
}

void TrashAlerts::onTrashFinished()
{
    // A finish that arrives while no run is counted is ignored, so the count cannot go below zero.
    if (m_runs > 0 && --m_runs == 0)
        QApplication::restoreOverrideCursor();
}

bool TrashAlerts::windowShowsModalBox() const
{
    // The export sheet is an overlay rather than a dialog, but it stands for a sheet all the same.
    if (m_library && m_library->exportRequest())
        return true;
    // The search covers all descendants, so the boxes made here, being children of the window,
    // count as well.
    const auto dialogs = m_window.findChildren<QDialog*>();
    return std::any_of(dialogs.begin(), dialogs.end(),
                       [](const QDialog* dialog) { return dialog->isVisible() && dialog->isModal(); });
}

void TrashAlerts::onTrashConfirmationRequested(const library::TrashQuestion& question)
{
    if (question.photos.empty() || windowShowsModalBox())
        return;
    m_confirmation = makeBox(QMessageBox::Warning, QStringLiteral("trashConfirmation"), question.message,
                             question.informativeText, m_window);
    // A move can be undone from the Trash, so Return confirms as it does in the other alerts.
    offerRun(*m_confirmation, tr("Move to Trash"), true, question.photos, false);
}

void TrashAlerts::onTrashFailed(const library::TrashFailure& failure)
{
    // Unlike the question, a failure is not dropped when another modal box is showing.
    m_failure = makeBox(QMessageBox::Critical, QStringLiteral("trashFailure"), failure.message,
                        failure.informativeText, m_window);
    if (failure.photos.empty()) {
        // No failed file can be deleted either (gone, or its folder refuses): nothing is offered.
        m_failure->setStandardButtons(QMessageBox::Ok);
        m_failure->setEscapeButton(QMessageBox::Ok);
        m_failure->open();
        return;
    }
    // Deleting cannot be undone: Return must not do it.
    offerRun(*m_failure, tr("Delete Immediately"), false, failure.photos, true);
}

void TrashAlerts::offerRun(QMessageBox& box, const QString& title, bool actionIsDefault,
                           std::vector<core::Photo> photos, bool deleteImmediately)
{
    QPushButton* action = box.addButton(title, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(actionIsDefault ? action : cancel);
    box.setEscapeButton(cancel);
    // The photos are moved into the closure because the choice comes after this call has returned.
    // The box is watched through a QPointer, and the clicked button is compared by address, as
    // custom buttons have no standard result code.
    const QPointer<QMessageBox> shown = &box;
    connect(&box, &QMessageBox::finished, this,
            [this, shown, action, photos = std::move(photos), deleteImmediately] {
                if (shown && shown->clickedButton() == static_cast<QAbstractButton*>(action))
                    startRun(photos, deleteImmediately);
            });
    box.open();
}

} // namespace app
