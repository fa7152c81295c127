#pragma once
// A connected emulated device for the declaration windows, commands run by the synchronous
// runner, and a way to answer the modal dialogs those windows open.
#include "device/emulator/emulator.h"
#include "tests/support/mainfixture.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class CBaseData;
#include <memory>

class DeclareFixture : public MainFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates and connects the device; `adjust` changes the provision first.
    void makeDevice(const std::function<void(emu::Provision&)>& adjust = {});
    // The device's state file, opened beside the program (faults, clock, `taxbox show`).
    emu::Device& box();
    void setFaults(const emu::Faults& f);
    // Issues one invoice of `fen` on the device (the first roll is dispensed first).
    void issueInvoice(uint32_t fen);

    // Runs a command as the windows do in these tests: synchronously, marked as running.
    static void runMarked(CBaseData& command);
    static bool commandRunning();

    // Runs `action` on the first modal window of type T that opens from now on.
    template <typename T>
    void onModal(std::function<void(T*)> action)
    {
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, action] {
            // Not while a command runs: in the program the runner window holds the user back.
            auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible() || commandRunning())
                return;
            timer->stop();
            timer->deleteLater();
            action(w);
        });
        timer->start();
        pending_.push_back(timer);
    }

    // Drops the handlers whose window never opened.
    void clearModalHandlers();

    QStringList shownTexts() const { return (*dialogs_)->texts(); }

private:
    std::unique_ptr<emu::Device> box_;
    std::vector<QPointer<QTimer>> pending_;
    bool dispensed_ = false;
};
