#pragma once
#include <cstdint>
#include <string>

// The record kinds and type codes of MS-NRBF that the cloud save uses.
namespace fh::nrbf {

enum class Record : std::uint8_t {
    Header = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClass = 4,  // SystemClassWithMembersAndTypes
    Class = 5,        // ClassWithMembersAndTypes
    String = 6,       // BinaryObjectString
    Array = 7,        // BinaryArray
    PrimitiveTyped = 8,
    Reference = 9,  // MemberReference
    Null = 10,
    End = 11,      // MessageEnd
    Library = 12,  // BinaryLibrary
    NullMultiple256 = 13,
    NullMultiple = 14,
};

enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class Primitive : std::uint8_t {
    None = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

// The system type name of the list of levels, its generic argument naming `library`.
std::string ListTypeName(const std::string& library);
// The capacity of a list that reached `count` items by adding one at a time.
std::int32_t ListCapacity(std::int32_t count);

}  // namespace fh::nrbf
