#pragma once

#include "editors/editor_common.h"

#include <QString>

class CConfigStore;

// What the device, zone and linkage edits share: 确定 runs the checks and then adds or changes the record
// in the store and the database; a save the database refused leaves the store as it was and the editor
// open.
template <typename Input>
class CRecordEdit
{
public:
    virtual ~CRecordEdit() = default;

    // The message of the first failing check, or an empty text when the input is acceptable.
    virtual QString Check(const Input& input) const = 0;
    // Runs the checks (staying open with the first failing one), then saves.
    EditConfirmation Confirm(const Input& input)
    {
        if (!CanEdit())
            return EditConfirmation::Refused(CResult().Fail());
        const QString problem = Check(input);
        if (!problem.isEmpty())
            return EditConfirmation::Refused(CResult::Failure(problem));
        return Save(input);
    }
    // After a confirmed add: where the record entered its owner's list.
    int InsertedPosition() const { return m_insertedPosition; }

protected:
    CRecordEdit(CConfigStore& store, EditMode mode) : m_store(store), m_mode(mode) {}

    // Whether the edit knows where its record belongs (its communicator or owner).
    virtual bool CanEdit() const = 0;
    virtual CResult Add(const Input& input) = 0;
    virtual CResult Modify(const Input& input) = 0;
    virtual EditConfirmation Save(const Input& input)
    {
        return EditConfirmation::Saved(m_mode == EditMode::Add ? Add(input) : Modify(input));
    }

    CConfigStore& m_store;
    const EditMode m_mode;
    int m_insertedPosition = -1;
};
