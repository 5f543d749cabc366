// Base of every request and response exchanged with the state service. A
// message owns its wire image: a byte buffer of GetSize() bytes laid out as
//
//   0  reserved (always written as 0)     12 Sequence
//   4  IsResponse (0 or 1)                16 SourceId
//   5  3 padding bytes (always 0)         20 SourceModule
//   8  Command                            24 Result (responses) or payload
//
// with every integer little-endian. The header fields live in the image
// itself, so a node that sets the source fields after taking GetData()
// still sends the values it set. No Win32 here: it builds natively too.
#pragma once

#include <cstdint>
#include <vector>

namespace orv {

class INMessage {
 public:
  static constexpr uint32_t kReservedOffset = 0;
  static constexpr uint32_t kIsResponseOffset = 4;
  static constexpr uint32_t kCommandOffset = 8;
  static constexpr uint32_t kSequenceOffset = 12;
  static constexpr uint32_t kSourceIdOffset = 16;
  static constexpr uint32_t kSourceModuleOffset = 20;
  // The part of the header that requests and responses share.
  static constexpr uint32_t kCommonHeaderSize = 24;

  virtual ~INMessage() = default;

  // Fills this message from `size` received bytes that start with a wire
  // image. Never reads past `size` bytes; false leaves the message unchanged.
  virtual bool Decode(const void* bytes, uint32_t size) = 0;
  // The wire image, GetSize() bytes, valid until the message changes or dies.
  virtual const uint8_t* GetData() = 0;
  virtual uint32_t GetSize() const = 0;

  bool IsResponse() const;
  uint32_t GetCommand() const;
  uint32_t GetSequence() const;
  uint32_t GetSourceId() const;
  uint32_t GetSourceModule() const;
  void SetSourceId(uint32_t source_id);
  void SetSourceModule(uint32_t source_module);

 protected:
  // `image_size` is the class's GetSize(); the image starts all zero.
  INMessage(bool is_response, uint32_t command, uint32_t sequence,
            uint32_t image_size);
  INMessage(const INMessage&) = default;
  INMessage& operator=(const INMessage&) = default;

  uint8_t* Image() { return image_.data(); }
  const uint8_t* Image() const { return image_.data(); }
  uint32_t ImageU32(uint32_t offset) const;
  void SetImageU32(uint32_t offset, uint32_t value);

  // Copies IsResponse, Command, Sequence, SourceId and SourceModule from a
  // received image of at least kCommonHeaderSize bytes.
  void ReadCommonHeader(const uint8_t* bytes);

 private:
  std::vector<uint8_t> image_;
};

}  // namespace orv
