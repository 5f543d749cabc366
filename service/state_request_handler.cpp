#include "state_request_handler.h"

#include <algorithm>
#include <cstdio>

#include "journal_line.h"
#include "message/command_table.h"
#include "message/record_text.h"
#include "message/wire_fields.h"

namespace orv {

namespace {

// --- journal: the payload fields in wire order ---

void AppendFields(JournalLine& line, const ValueRecord& r) { line.Dec("Value", r.Value); }

// The overloads are chosen by payload type at the call in Handle, so a request type without a
// fitting one does not compile.
void AppendFields(JournalLine& line, const AccountNamesRecord& r) {
  line.Utf16("Name2", r.Name2).Utf16("Name1", r.Name1);
}

// Count is logged as received, but the list is cut to the array's size, since the sender may claim
// more entries than the record holds.
void AppendFields(JournalLine& line, const AccountEntriesRecord& r) {
  line.Dec("Count", r.Count)
      .Utf16List("Entries", r.Entries, std::min<size_t>(r.Count, kAccountEntryCount));
}

void AppendFields(JournalLine& line, const ReqSetAccountState2& r) {
  line.Dec("Value1", r.Value1).Dec("Value2", r.Value2).Dec("Value3", r.Value3);
  line.Utf16("Name1", r.Name1).Utf16("Name2", r.Name2).Bytes("Text", r.Text);
}

void AppendFields(JournalLine& line, const ReqDelAccountState2& r) {
  line.Dec("Value", r.Value).Utf16("Name2", r.Name2).Utf16("Name1", r.Name1);
}

// Value4 comes before Value3 in this record; the labels keep the line readable.
void AppendFields(JournalLine& line, const ReqSetGameInfo2& r) {
  line.Dec("Value1", r.Value1).Dec("Value2", r.Value2).Dec("Value4", r.Value4);
  line.Dec("Value3", r.Value3).Utf16("Name2", r.Name2).Utf16("Name1", r.Name1);
}

void AppendFields(JournalLine& line, const ReqSetGameWindowInfo& r) {
  line.Dec("Value1", r.Value1).Dec("Value2", r.Value2).Dec("Value3", r.Value3);
  line.Dec("Flag", r.Flag);
}

void AppendFields(JournalLine& line, const ReqUpdateGameInfo& r) {
  line.Dec("Value1", r.Value1).Dec("Value2", r.Value2);
}

// --- the model's side of each request ---

constexpr uint32_t kDone = StateRequestHandler::kResultDone;
constexpr uint32_t kRefused = StateRequestHandler::kResultRefused;

// The longest text is 53 characters, three times "valueN=" with ten digits and two spaces, so it
// fits the buffer.
std::string ValuesText(const LoginState& state) {
  char text[64];
  std::snprintf(text, sizeof text, "value1=%u value2=%u value3=%u", (unsigned)state.value1,
                (unsigned)state.value2, (unsigned)state.value3);
  return text;
}

class Applier {
 public:
  Applier(StateModel& model, const AnswerOptions& options) : model_(model), options_(options) {}

  // A refusal means that the account is new and the model is full; Value and the result code both
  // tell the sender.
  uint32_t Apply(const ReqSetAccountState2& r, RspSetAccountState2& a) {
    const LoginState state{r.Value1, r.Value2, r.Value3, GetByteText(r.Text)};
    const bool stored = model_.SetLoginState(GetUtf16(r.Name1), GetUtf16(r.Name2), state);
    a.Value = stored ? 1 : 0;
    return stored ? kDone : kRefused;
  }

  uint32_t Apply(const ReqGetAccountState2& r, RspGetAccountState2& a) {
    const LoginState* state = model_.FindLoginState(GetUtf16(r.Name1), GetUtf16(r.Name2));
    // The response payload is left as it was constructed; only the result code tells that the
    // account is unknown.
    if (state == nullptr) return kRefused;
    PutByteText(a.Text, state->text);
    return kDone;
  }

  uint32_t Apply(const ReqGetAccountState2& r, RspGetAccountState3& a) {
    const LoginState* state = model_.FindLoginState(GetUtf16(r.Name1), GetUtf16(r.Name2));
    if (state == nullptr) return kRefused;
    PutByteText(a.Text, state->text);
    a.Value = state->value1;
    PutByteText(a.Data, DataText(r.Name1, *state));
    return kDone;
  }

  uint32_t Apply(const ReqGetClientVKey& r, RspGetClientVKey& a) {
    const std::u16string name1 = GetUtf16(r.Name1);
    const std::u16string name2 = GetUtf16(r.Name2);
    PutByteText(a.Text, model_.ClientKey(name1, name2));
    const LoginState* state = model_.FindLoginState(name1, name2);
    a.Value = state != nullptr ? 1 : 0;
    if (state != nullptr) PutByteText(a.Data, DataText(r.Name1, *state));
    return kDone;
  }

  // Deleting an unknown account is refused, so repeating a delete gives kDone first and kRefused
  // after.
  uint32_t Apply(const ReqDelAccountState2& r, RspDelAccountState2& a) {
    const bool deleted = model_.DelLoginState(GetUtf16(r.Name1), GetUtf16(r.Name2));
    a.Value = deleted ? 1 : 0;
    return deleted ? kDone : kRefused;
  }

  uint32_t Apply(const ReqGetAccountIdEntries2&, RspGetAccountIdEntries2& a) {
    const std::vector<AccountState>& accounts = model_.Accounts();
    // The response array is fixed in size; accounts beyond it are left out, and Count gives the
    // number written.
    const size_t n = std::min(accounts.size(), kAccountEntryCount);
    for (size_t i = 0; i < n; ++i) PutUtf16(a.Entries[i], accounts[i].name1);
    a.Count = static_cast<uint32_t>(n);
    return kDone;
  }

  uint32_t Apply(const ReqGetAccountPtEntries2& r, RspGetAccountPtEntries2& a) {
    // Count comes from the sender and must be limited before it is used as an index into either
    // array.
    const size_t n = std::min<size_t>(r.Count, kAccountEntryCount);
    // The index is also the position in the model, so a list of ids sent back in account order
    // gets each account's own name2, even where ids repeat.
    for (size_t i = 0; i < n; ++i) PutUtf16(a.Entries[i], model_.PtEntry(i, GetUtf16(r.Entries[i])));
    a.Count = static_cast<uint32_t>(n);
    return kDone;
  }

  uint32_t Apply(const ReqSetGameInfo2& r, RspSetGameInfo& a) {
    model_.SetGameInfo(r.Value1, r.Value2, r.Value3, r.Value4, GetUtf16(r.Name1),
                       GetUtf16(r.Name2));
    a.Value = 1;
    return kDone;
  }

  uint32_t Apply(const ReqSetGameWindowInfo& r, RspSetGameWindowInfo& a) {
    model_.SetWindowInfo(r.Value1, r.Value2, r.Value3, r.Flag);
    a.Value = 1;
    return kDone;
  }

  // Requests without a response use these one-argument overloads, so they have no result to
  // report.
  void Apply(const ReqUpdateGameWindowHandle& r) { model_.UpdateWindowHandle(r.Value); }
  void Apply(const ReqUpdateGameInfo& r) { model_.UpdateGameInfo(r.Value1, r.Value2); }

 private:
  template <size_t n>
  std::string DataText(const char16_t (&name1)[n], const LoginState& state) const {
    std::string text = ValuesText(state);
    if (!options_.full_data_name.empty() && GetUtf16(name1) == options_.full_data_name)
      text.resize(kLongTextBytes - 1, '.');
    return text;
  }

  StateModel& model_;
  const AnswerOptions& options_;
};

}  // namespace

HandledRequest StateRequestHandler::Handle(const uint8_t* data, uint32_t size) {
  HandledRequest out;
  if (data == nullptr) size = 0;
  out.header = PeekMessageHeader(data, size);
  out.size = size;
  JournalLine line;
  line.Hex("cmd", out.header.command).Dec("seq", out.header.sequence);
  line.Dec("id", out.header.source_id).Hex("module", out.header.source_module);
  line.Dec("size", size);

  const char* answer_word = "answer=none";
  bool known = false;
  if (size < INMessage::kCommonHeaderSize) {
    line.Word("short");
  } else if (out.header.is_response) {
    line.Word("response");
  } else {
    Applier applier(*model_, options_);
    known = ForCommand(out.header.command, [&](auto traits) {
      using T = decltype(traits);
      typename T::Request request;
      request.Decode(data, size);
      AppendFields(line, request.GetPayload());
      if constexpr (T::kHasResponse) {
        typename T::Response answer(request, kResultDone);
        answer.SetResult(applier.Apply(request.GetPayload(), answer.GetPayload()));
        if (options_.withheld_commands.count(T::kCommand) != 0) {
          answer_word = "answer=withheld";
          return;
        }
        const uint8_t* image = answer.GetData();
        const std::vector<uint8_t> bytes(image, image + answer.GetSize());
        if (options_.wrong_sequence_first) {
          std::vector<uint8_t> wrong = bytes;
          StoreU32(wrong.data() + INMessage::kSequenceOffset,
                       answer.GetSequence() + kWrongSequenceOffset);
          out.answers.push_back(std::move(wrong));
        }
        out.answers.push_back(bytes);
        if (options_.answer_twice) out.answers.push_back(bytes);
        answer_word = "answer=yes";
      } else {
        applier.Apply(request.GetPayload());
      }
    });
    if (!known) line.Word("unknown");
  }
  line.Word(answer_word);
  out.journal = line.Text();
  return out;
}

}  // namespace orv
