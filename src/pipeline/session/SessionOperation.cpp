#include "pipeline/session/SessionOperation.h"

#include "platform/SerialQueue.h"

#include <exception>

namespace pipeline {

void SessionOperation::run()
{
    if (!isCancelled()) {
        m_executing.store(true);
        try {
            m_body(*this);
        } catch (const std::exception&) {
            // A body keeps its failures to itself; one that escapes ends the operation empty.
        }
        m_executing.store(false);
    }
    if (m_completion)
        m_completion();
    m_finished.store(true);
}

OperationQueue::OperationQueue(std::string label, platform::QualityOfService qos)
    : m_queue(platform::SerialQueue::make(std::move(label), qos))
{
}

OperationQueue::~OperationQueue() = default;

void OperationQueue::add(std::shared_ptr<SessionOperation> operation)
{
    m_queue->async([operation = std::move(operation)] { operation->run(); });
}

} // namespace pipeline
