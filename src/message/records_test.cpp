// Every payload record against the protocol's layout tables: each field is
// filled with its own byte pattern, and the written record must hold exactly
// those patterns at the table's offsets (no gap, no overlap, nothing moved),
// and read back unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "message/request_records.h"
#include "message/response_records.h"

namespace orv {

namespace {

using Bytes = std::vector<uint8_t>;

// The result is reduced modulo 256. As 37 and 11 are odd, seeds less than 256 apart differ at
// every k, and the bytes of one field repeat only after 256 positions, so a swapped or slightly
// shifted field shows up. Seed 1 begins 38, 49, 60, 71.
uint8_t Pattern(int seed, size_t k) {
  return static_cast<uint8_t>(seed * 37 + k * 11 + 1);
}
// Puts pattern byte 0 lowest, so a record matches the table only if it stores numbers low byte
// first: U32(1) is 0x473C3126, stored as 26 31 3C 47. The last byte is cast before the shift
// because shifting it by 24 as an int could reach the sign bit.
uint32_t U32(int seed) {
  return Pattern(seed, 0) | (Pattern(seed, 1) << 8) | (Pattern(seed, 2) << 16) |
         (static_cast<uint32_t>(Pattern(seed, 3)) << 24);
}
// Unit i takes pattern bytes 2i and 2i + 1, low byte first, so 65 units cover the 130 bytes the
// tables give. The last unit is filled as well, with no terminator, so a record has to carry the
// field whole.
void Fill(char16_t* field, size_t units, int seed) {
  for (size_t i = 0; i < units; ++i) {
    field[i] = static_cast<char16_t>(Pattern(seed, 2 * i) | (Pattern(seed, 2 * i + 1) << 8));
  }
}
void Fill(char* field, size_t size, int seed) {
  for (size_t k = 0; k < size; ++k) field[k] = static_cast<char>(Pattern(seed, k));
}

// One row of a layout table. Offset and width are in bytes, also for UTF-16 fields, and the seed
// must be the one the fill function uses for the same member.
struct Field {
  size_t offset;
  size_t width;
  int seed;
};

// The two functions hide the record's type, so that records of unrelated types fit in one vector
// and go through the same checks. Both work on buffers of at least size bytes.
struct RecordCase {
  std::string name;
  size_t size;                // payload size of the table
  std::vector<Field> fields;  // the table, in order
  std::function<void(uint8_t*)> write_filled;
  std::function<void(const uint8_t*, uint8_t*)> read_then_write;
};

// R is named by the caller, which lets both a template instance and a lambda without captures
// convert to the fill pointer.
template <class R>
RecordCase Case(std::string name, size_t size, std::vector<Field> fields,
                void (*fill)(R&)) {
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
  // return a case.
  EXPECT_EQ(size, R::kSize) << name;
  return RecordCase{
      name, size, fields,
      [fill](uint8_t* out) {
        R record;
        fill(record);
        record.Write(out);
      },
      [](const uint8_t* in, uint8_t* out) {
        // A fresh record, so the bytes written come from Read and not from an earlier fill.
        R record;
        record.Read(in);
        record.Write(out);
      }};
}

// Seeds follow the order in the record, not the member names: Name2 has seed 1 because it comes
// first, at offset 0, and Name1 follows at 130.
template <class R>
void FillNamePair(R& r) {
  Fill(r.Name2, 65, 1);
  Fill(r.Name1, 65, 2);
}
template <class R>
void FillValue(R& r) {
  r.Value = U32(1);
}
// Entry i gets seed 2 + i, so the hundred entries use seeds 2 to 101 and no two of them look
// alike. Entries() must number them the same way.
template <class R>
void FillEntries(R& r) {
  r.Count = U32(1);
  for (size_t i = 0; i < 100; ++i) Fill(r.Entries[i], 65, 2 + static_cast<int>(i));
}
template <class R>
void FillState(R& r) {
  Fill(r.Text, 80, 1);
  r.Value = U32(2);
  Fill(r.Data, 1024, 3);
}

std::vector<Field> NamePair() { return {{0, 130, 1}, {130, 130, 2}}; }
// Entry i starts at 4 + 130 * i, after the count; the last, at 12874, ends at 13004, the size
// given for these records.
std::vector<Field> Entries() {
  std::vector<Field> fields = {{0, 4, 1}};
  for (int i = 0; i < 100; ++i) fields.push_back({4 + 130 * static_cast<size_t>(i), 130, 2 + i});
  return fields;
}
// The parts add up to 80 + 4 + 1024 = 1108 bytes.
std::vector<Field> State() { return {{0, 80, 1}, {80, 4, 2}, {84, 1024, 3}}; }

// Building the list already compares each size with the record's kSize, before the test's loop
// starts. A new record needs a row for each field and a fill with matching seeds.
std::vector<RecordCase> AllRecords() {
  return {
      Case<ReqSetAccountState2>(
          "ReqSetAccountState2", 352,
          {{0, 4, 1}, {4, 4, 2}, {8, 4, 3}, {12, 130, 4}, {142, 130, 5}, {272, 80, 6}},
          [](ReqSetAccountState2& r) {
            r.Value1 = U32(1);
            r.Value2 = U32(2);
            r.Value3 = U32(3);
            Fill(r.Name1, 65, 4);
            Fill(r.Name2, 65, 5);
            Fill(r.Text, 80, 6);
          }),
      Case<ReqGetAccountState2>("ReqGetAccountState2", 260, NamePair(),
                                FillNamePair<ReqGetAccountState2>),
      Case<ReqGetClientVKey>("ReqGetClientVKey", 260, NamePair(),
                             FillNamePair<ReqGetClientVKey>),
      Case<ReqDelAccountState2>("ReqDelAccountState2", 264,
                                {{0, 4, 1}, {4, 130, 2}, {134, 130, 3}},
                                [](ReqDelAccountState2& r) {
                                  // Name2 lies before Name1 here, the reverse of
                                  // ReqSetAccountState2; the differing seeds make a mix-up fail.
                                  r.Value = U32(1);
                                  Fill(r.Name2, 65, 2);
                                  Fill(r.Name1, 65, 3);
                                }),
      Case<ReqGetAccountIdEntries2>("ReqGetAccountIdEntries2", 4, {{0, 4, 1}},
                                    FillValue<ReqGetAccountIdEntries2>),
      Case<ReqGetAccountPtEntries2>("ReqGetAccountPtEntries2", 13004, Entries(),
                                    FillEntries<ReqGetAccountPtEntries2>),
      Case<ReqSetGameInfo2>(
          "ReqSetGameInfo2", 276,
          {{0, 4, 1}, {4, 4, 2}, {8, 4, 4}, {12, 4, 3}, {16, 130, 5}, {146, 130, 6}},
          [](ReqSetGameInfo2& r) {
            r.Value1 = U32(1);
            r.Value2 = U32(2);
            // Value4 lies at 8 and Value3 at 12, so the seeds in the table run 1, 2, 4, 3.
            r.Value4 = U32(4);
            r.Value3 = U32(3);
            Fill(r.Name2, 65, 5);
            Fill(r.Name1, 65, 6);
          }),
      Case<ReqSetGameWindowInfo>("ReqSetGameWindowInfo", 13,
                                 {{0, 4, 1}, {4, 4, 2}, {8, 4, 3}, {12, 1, 4}},
                                 [](ReqSetGameWindowInfo& r) {
                                   r.Value1 = U32(1);
                                   r.Value2 = U32(2);
                                   r.Value3 = U32(3);
                                   // A single byte at offset 12 ends the record at 13, with no
                                   // padding to a multiple of four. Its value is 149, so it must
                                   // pass through as a plain byte.
                                   r.Flag = Pattern(4, 0);
                                 }),
      Case<ReqUpdateGameWindowHandle>("ReqUpdateGameWindowHandle", 4, {{0, 4, 1}},
                                      FillValue<ReqUpdateGameWindowHandle>),
      Case<ReqUpdateGameInfo>("ReqUpdateGameInfo", 8, {{0, 4, 1}, {4, 4, 2}},
                              [](ReqUpdateGameInfo& r) {
                                r.Value1 = U32(1);
                                r.Value2 = U32(2);
                              }),
      Case<RspSetAccountState2>("RspSetAccountState2", 4, {{0, 4, 1}},
                                FillValue<RspSetAccountState2>),
      Case<RspDelAccountState2>("RspDelAccountState2", 4, {{0, 4, 1}},
                                FillValue<RspDelAccountState2>),
      Case<RspSetGameInfo>("RspSetGameInfo", 4, {{0, 4, 1}}, FillValue<RspSetGameInfo>),
      Case<RspSetGameWindowInfo>("RspSetGameWindowInfo", 4, {{0, 4, 1}},
                                 FillValue<RspSetGameWindowInfo>),
      Case<RspGetAccountState2>("RspGetAccountState2", 80, {{0, 80, 1}},
                                [](RspGetAccountState2& r) { Fill(r.Text, 80, 1); }),
      Case<RspGetAccountState3>("RspGetAccountState3", 1108, State(),
                                FillState<RspGetAccountState3>),
      Case<RspGetClientVKey>("RspGetClientVKey", 1108, State(), FillState<RspGetClientVKey>),
      Case<RspGetAccountIdEntries2>("RspGetAccountIdEntries2", 13004, Entries(),
                                    FillEntries<RspGetAccountIdEntries2>),
      Case<RspGetAccountPtEntries2>("RspGetAccountPtEntries2", 13004, Entries(),
                                    FillEntries<RspGetAccountPtEntries2>),
  };
}

}  // namespace

TEST(ProtocolRecords, EveryFieldLiesWhereTheTableSays) {
  for (const RecordCase& c : AllRecords()) {
    SCOPED_TRACE(c.name);
    // The table itself covers the record without gaps.
    size_t end = 0;
    for (const Field& f : c.fields) {
      // Stops the test at a bad table: the loop that fills expected relies on rows that stay
      // within size.
      ASSERT_EQ(end, f.offset);
      end += f.width;
    }
    ASSERT_EQ(c.size, end);

    // Built from the table alone, without any record code, so it can judge Write independently.
    Bytes expected(c.size, 0);
    for (const Field& f : c.fields) {
      for (size_t k = 0; k < f.width; ++k) expected[f.offset + k] = Pattern(f.seed, k);
    }
    // One guard byte each side: Write stays inside the record.
    Bytes written(c.size + 2, 0xEE);
    c.write_filled(written.data() + 1);
    EXPECT_EQ(0xEE, written.front());
    EXPECT_EQ(0xEE, written.back());
    EXPECT_EQ(expected, Bytes(written.begin() + 1, written.end() - 1));

    Bytes again(c.size, 0);
    // Starts from the expected bytes rather than the written ones. Alone, this would still pass if
    // Read and Write swapped the same two fields of equal width; the comparison above rules that
    // out.
    c.read_then_write(expected.data(), again.data());
    EXPECT_EQ(expected, again) << "Read and Write disagree";
  }
}

}  // namespace orv
