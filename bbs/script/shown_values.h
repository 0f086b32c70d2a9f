// What each plug-in instance was shown, so that a sysop saving a screen does
// not undo what another sysop saved meanwhile.
//
// The screens write every field back on save. The host remembers, for each
// instance, the field values of every record it delivered as one bare record
// (the edit screens' reads), and checks each set of that instance against
// them while its command text is applied:
//   - the value is the one the instance was shown: the sysop did not touch
//     the field, so it is not written (kept as it now is, which matters when
//     another session changed it since);
//   - the sysop changed it, and so did another session since it was shown:
//     refused, naming the field, so that neither change is lost unseen;
//   - the sysop changed it and nobody else did: written, and it becomes what
//     the instance was shown (a second save of the same screen is no conflict).
// A field shown as empty (a negative number shows as an empty edit) and
// written back as the empty value counts as the value shown.
// Fields an instance was never shown, and commands of no instance, pass.
// An instance is remembered with one record of each table, the last delivered.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bbs/script/executor.h"

namespace bbs::script {

class ShownValues : public ChangeObserver {
public:
    // One delivery to an instance, as the query asked for it. Only a bare
    // record for a filter on the table's key is remembered.
    void delivered(std::uint32_t instance, const std::string& table, const std::string& fields,
                   const std::optional<std::string>& filter, const std::vector<std::uint8_t>& bytes);
    // A setting an instance was shown (the BBS name on the preferences screen).
    void shownSetting(std::uint32_t instance, const std::string& name, const std::string& value);
    // The instance is gone.
    void forget(std::uint32_t instance);

    // Around applying one command text of an instance: the sets are checked
    // against what it was shown; what it wrote counts as shown once the text
    // has committed.
    void beginText(std::uint32_t instance);
    void endText(bool committed);

    bool keeps(const Change& change, std::string& note) override;
    bbs::Status onChange(const Change& change) override;
    void applied(const Change& change) override;
    void rolledBack() override;

    // The value remembered for a field, for tests.
    std::optional<store::FieldValue> shown(std::uint32_t instance, const store::TableDef& table, std::int64_t id,
                                           const store::FieldDef& field) const;

private:
    // (instance, table, record, field); settings use a null table, id 0 and their name.
    using Key = std::tuple<std::uint32_t, const store::TableDef*, std::int64_t, std::string>;
    std::optional<Key> keyOf(const Change& change) const;
    bool sameAsShown(const Change& change, const store::FieldValue& shown) const;

    std::map<Key, store::FieldValue> shown_;
    std::vector<std::pair<Key, store::FieldValue>> written_;  // applied by the text being run
    std::optional<std::uint32_t> instance_;
};

}  // namespace bbs::script
