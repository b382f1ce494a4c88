#pragma once

#include "library/LibraryStore.h"
#include "platform/MainQueue.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

namespace library {

/// The signal half of a slice (templates cannot carry signals).
class LibrarySliceSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    /// The value changed; views re-read it.
    void valueChanged();
};

/// One value derived from the store, re-read at most once per turn of the main queue after the
/// store changed and published only when it differs. So a burst of store changes costs each
/// slice one read after the burst and at most one `valueChanged`.
///
/// Main thread only. Owned by the store, holds it weakly: once the store is gone, a queued
/// refresh only clears its flag and the value stays as it was.
template <typename Value>
class LibrarySlice final : public LibrarySliceSignals {
public:
    using Read = std::function<Value(const LibraryStore&)>;

    LibrarySlice(LibraryStore& store, Read read) : m_lib(&store), m_read(std::move(read)), m_value(m_read(store))
    {
        connect(&store, &LibraryStore::changed, this, [this] { scheduleRefresh(); });
    }

    const Value& value() const { return m_value; }

    void scheduleRefresh()
    {
        if (m_scheduled)
            return;
        m_scheduled = true;
        platform::mainQueue().async([self = QPointer<LibrarySliceSignals>(this)] {
            if (self)
                static_cast<LibrarySlice*>(self.data())->refresh();
        });
    }

    void refresh()
    {
        m_scheduled = false;
        if (!m_lib)
            return;
        ++m_reads;
        Value next = m_read(*m_lib);
        if (next == m_value)
            return;
        m_value = std::move(next);
        Q_EMIT valueChanged();
    }

    /// How many refreshes re-read the value; tests watch the coalescing with it.
    int reads() const { return m_reads; }

private:
    QPointer<LibraryStore> m_lib;
    Read m_read;
    Value m_value;
    bool m_scheduled = false;
    int m_reads = 0;
};

} // namespace library
