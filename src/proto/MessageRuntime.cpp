// The runtime's descriptor pool and type cache. A descriptor set is read record by record
// so that a failure can say at which byte offset reading stopped; libprotobuf's own log
// lines (the packaged library also checks proto2 texts for UTF-8 and logs) are captured into
// the error text, or dropped, instead of reaching stderr.
#include "proto/internal/MessageRuntime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <memory>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/stubs/logging.h>

#include "proto/internal/WireDecoder.h"
#include "proto/internal/WireFormat.h"

namespace playdock {

namespace pb = google::protobuf;

namespace {

// While alive, collects what libprotobuf would log instead of printing it.
class LogCapture {
public:
    // Saves the sink and the handler that were active before, so captures can nest. The sink is
    // set before the handler is installed, because collect() reads it from the first message on.
    // Captures must end in the reverse order of their creation, as scoped locals do.
    explicit LogCapture(std::string& sink) : outer_(sink_) {
        sink_ = &sink;
        previous_ = pb::SetLogHandler(&collect);
    }
    ~LogCapture() {
        pb::SetLogHandler(previous_);
        sink_ = outer_;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

private:
    // Appends one log message with its trailing blanks and newlines cut off, and puts "; " before
    // every message but the first. For a message of blanks alone, find_last_not_of() gives npos,
    // and npos + 1 wraps to 0, so an empty piece is appended.
    static void collect(pb::LogLevel, const char*, int, const std::string& message) {
        if (sink_ != nullptr) {
            const std::size_t end = message.find_last_not_of(" \n");
            sink_->append(sink_->empty() ? "" : "; ").append(message.substr(0, end + 1));
        }
    }

    // Static because libprotobuf's log handler is a plain function pointer and carries no object
    // to collect into. All captures share this one pointer.
    static inline std::string* sink_ = nullptr;
    std::string* outer_;
    pb::LogHandler* previous_ = nullptr;
};

// Gathers the errors of building one file descriptor.
class BuildErrors : public pb::DescriptorPool::ErrorCollector {
public:
    // Joins errors as "file: element: message", with "; " between them. The element part is left
    // out when the pool names none.
    void AddError(const std::string& filename, const std::string& element, const pb::Message*,
                  ErrorLocation, const std::string& message) override {
        text.append(text.empty() ? "" : "; ")
            .append(filename.empty() ? "a file without a name" : filename)
            .append(": ")
            .append(element.empty() ? "" : element + ": ")
            .append(message);
    }

    std::string text;
};

// How many runtimes of earlier descriptor sets are kept for launches that bring them back.
constexpr std::size_t kKeptRuntimes = 4;

// The runtimes built last, most recent first, for launches that bring a content back.
std::deque<std::shared_ptr<MessageRuntime>>& recentRuntimes() {
    // Shared by all callers of withDescriptorSet(). Since the entries are shared pointers,
    // dropping one from the list does not destroy a runtime that somebody still holds.
    static std::deque<std::shared_ptr<MessageRuntime>> runtimes;
    return runtimes;
}

// Reads the whole of an open file of the given size; false on a read error.
bool readAll(int descriptor, std::string& bytes, std::size_t size) {
    // A read may give fewer bytes than asked for, so the loop goes on from `done`. An interrupted
    // read is repeated. A result of 0 means the file ended early; `bytes` is then cut to what
    // arrived and the result is false.
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(descriptor, bytes.data() + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return done == size;
}

// The singular bytes or string field `payload` of an envelope type, or nullptr.
const pb::FieldDescriptor* payloadField(const pb::Descriptor* envelope) {
    const pb::FieldDescriptor* payload = envelope->FindFieldByName("payload");
    // CPPTYPE_STRING is the C++ type of both string and bytes fields, so this one test admits the
    // two.
    return payload != nullptr && !payload->is_repeated() &&
                   payload->cpp_type() == pb::FieldDescriptor::CPPTYPE_STRING
               ? payload
               : nullptr;
}

// The field when it is a singular number, boolean or enum, else nullptr.
const pb::FieldDescriptor* numericType(const pb::FieldDescriptor* field) {
    // Accepts nullptr, so the result of a failed field lookup can be passed in directly. Leaving
    // out strings and messages leaves the integers, floating-point numbers, booleans and enums.
    const bool numeric = field != nullptr && !field->is_repeated() &&
                         field->cpp_type() != pb::FieldDescriptor::CPPTYPE_STRING &&
                         field->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE;
    return numeric ? field : nullptr;
}

}  // namespace

// The factory makes its prototypes from the descriptors of this runtime's own pool, so messages of
// two runtimes have different types even where the type names agree.
MessageRuntime::MessageRuntime() : factory_(&pool_) {}

MessageRuntime::~MessageRuntime() = default;

Outcome<std::string> MessageRuntime::readDescriptorSetFile(const std::string& path) {
    // O_NONBLOCK keeps open() from waiting for a writer when the path is a named pipe; the check
    // below then refuses it. The flag makes no difference to reading a regular file.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return {std::nullopt, "cannot open " + path};
    }
    struct stat status {};
    std::string bytes;
    std::string error;
    // The checks use the open descriptor rather than the path, so they hold for the very file that
    // is read. A file of exactly kMaxDescriptorSetSize bytes is still accepted.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = path + " is not a regular file";
    } else if (static_cast<std::uintmax_t>(status.st_size) > kMaxDescriptorSetSize) {
        error = path + " is larger than " + std::to_string(kMaxDescriptorSetSize) + " bytes";
    } else {
        try {
            if (!readAll(descriptor, bytes, static_cast<std::size_t>(status.st_size))) {
                error = "cannot read " + path;
            }
        } catch (const std::bad_alloc&) {
            // Turning the failed allocation into an error text lets control reach the close()
            // below, as the other failures do.
            error = "no memory to read " + path;
        }
    }
    ::close(descriptor);
    if (!error.empty()) {
        return {std::nullopt, std::move(error)};
    }
    return {std::move(bytes), {}};
}

// Gives a runtime that knows all sets of `base` plus `bytes`, without changing `base`. It tries
// three ways in turn: `base` itself when it has learnt these bytes, a recent runtime with the same
// sets, and a new runtime that loads every set again. On failure the runtime is nullptr and the
// half-built one is discarded, so the caller can go on using `base`.
MessageRuntime::Acquired MessageRuntime::withDescriptorSet(
    const std::shared_ptr<MessageRuntime>& base, std::string bytes) {
    try {
        if (base && base->learnt(bytes)) {
            return {base, {true, bytes.size(), {}}};
        }
        std::vector<std::string> wanted = base ? base->learntSets_ : std::vector<std::string>();
        wanted.push_back(std::move(bytes));
        auto& recent = recentRuntimes();
        for (auto found = recent.begin(); found != recent.end(); ++found) {
            // The sets must agree in content and in order. With a base that learnt A and new bytes
            // B, `wanted` is {A, B}: a kept runtime with {A, B} matches, one with {B, A} does not.
            if ((*found)->learntSets_ == wanted) {
                // The pointer is copied before erase() ends the iterator's validity. Moving the
                // runtime to the front makes the list drop the one unused for longest.
                std::shared_ptr<MessageRuntime> runtime = *found;
                recent.erase(found);
                recent.push_front(runtime);
                return {runtime, {true, wanted.back().size(), {}}};
            }
        }
        auto runtime = std::make_shared<MessageRuntime>();
        LoadResult result;
        // The sets are replayed oldest first, since files of a later set may import files of an
        // earlier one. After the loop `result` is that of the last set, the one just added.
        for (const std::string& set : wanted) {
            result = runtime->loadDescriptorSet(set);
            if (!result.ok) {
                return {nullptr, std::move(result)};
            }
        }
        recent.push_front(runtime);
        // With four runtimes kept, a fifth goes to the front and the one at the back is dropped.
        if (recent.size() > kKeptRuntimes) {
            recent.pop_back();
        }
        return {std::move(runtime), std::move(result)};
    } catch (const std::exception& failure) {
        return {nullptr, {false, 0, failure.what()}};
    }
}

bool MessageRuntime::learnt(std::string_view bytes) const {
    // Compares whole contents byte for byte, so the same definitions serialized differently count
    // as a new set.
    return std::find(learntSets_.begin(), learntSets_.end(), bytes) != learntSets_.end();
}

MessageRuntime::LoadResult MessageRuntime::loadDescriptorSetFile(const std::string& path) {
    Outcome<std::string> bytes = readDescriptorSetFile(path);
    if (!bytes) {
        return {false, 0, std::move(bytes.error)};
    }
    return loadDescriptorSet(*bytes.value);
}

// Adds the files of a set to this runtime's pool one at a time, in their order in the set; a file
// must come after those it imports. The set counts as learnt once every record is built. When a
// later record fails, the files before it stay in the pool, which is why withDescriptorSet() works
// on a fresh runtime.
MessageRuntime::LoadResult MessageRuntime::loadDescriptorSet(std::string_view bytes) {
    // The coded stream and the parser take their sizes as int, so the casts below depend on this
    // limit.
    if (bytes.size() > INT_MAX) {
        return {false, 0, "the descriptor set is too large"};
    }
    pb::io::CodedInputStream input(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   static_cast<int>(bytes.size()));
    std::size_t files = 0;
    while (true) {
        // Taken before the tag is read, so an error reports where the record begins. For a first
        // record with a 20-byte body, the tag is at 0, the length at 1 and the body at 2, and the
        // next record starts at 22.
        const auto start = static_cast<std::size_t>(input.CurrentPosition());
        const std::uint32_t tag = input.ReadTag();
        // ReadTag() gives 0 both at the end and for a bad tag. Only the position tells them apart:
        // a 0 before the end falls through to the malformed-record error.
        if (tag == 0 && start == bytes.size()) {
            break;
        }
        std::uint32_t length = 0;
        // The length is compared with what remains after the length itself, so the substr() and
        // Skip() below stay within the input.
        if (tag != wire::makeTag(pb::FileDescriptorSet::kFileFieldNumber,
                                 wire::WireType::LengthDelimited) ||
            !input.ReadVarint32(&length) ||
            length > bytes.size() - static_cast<std::size_t>(input.CurrentPosition())) {
            return {false, start, "not a descriptor set: malformed record"};
        }
        const auto body = static_cast<std::size_t>(input.CurrentPosition());
        LoadResult built = buildFile(bytes.substr(body, length), start);
        if (!built.ok) {
            return built;
        }
        input.Skip(static_cast<int>(length));
        ++files;
    }
    // Empty input leaves the loop at once without an error, so it is refused here.
    if (files == 0) {
        return {false, 0, "not a descriptor set: it holds no file"};
    }
    learntSets_.emplace_back(bytes);
    return {true, bytes.size(), {}};
}

// Parses and builds one file. The pool's errors and libprotobuf's log lines go into the same text,
// in the order they occur.
MessageRuntime::LoadResult MessageRuntime::buildFile(std::string_view record, std::size_t offset) {
    BuildErrors errors;
    // Declared after `errors`, so it is destroyed first and the handler stops writing before the
    // text goes away.
    const LogCapture capture(errors.text);
    pb::FileDescriptorProto file;
    if (!file.ParseFromArray(record.data(), static_cast<int>(record.size()))) {
        return {false, offset, "not a descriptor set: malformed file descriptor"};
    }
    if (pool_.BuildFileCollectingErrors(file, &errors) == nullptr) {
        return {false, offset, errors.text.empty() ? "cannot build " + file.name() : errors.text};
    }
    return {true, offset + record.size(), {}};
}

MessageRuntime::TypeEntry* MessageRuntime::findEntry(std::string_view typeName) {
    if (const auto found = types_.find(typeName); found != types_.end()) {
        return &found->second;
    }
    // A name that is not found is not remembered, so a type brought by a set loaded later is found
    // on the next call. For a known type the prototype and the two envelope fields are looked up
    // once and then kept.
    const pb::Descriptor* descriptor = pool_.FindMessageTypeByName(std::string(typeName));
    if (descriptor == nullptr) {
        return nullptr;
    }
    const TypeEntry entry{descriptor, factory_.GetPrototype(descriptor), payloadField(descriptor),
                          descriptor->FindFieldByName("type")};
    return &types_.emplace(std::string(typeName), entry).first->second;
}

const pb::Descriptor* MessageRuntime::findMessageType(std::string_view fullName) {
    const TypeEntry* entry = findEntry(fullName);
    return entry == nullptr ? nullptr : entry->descriptor;
}

// Takes the full name of the enum but the bare name of the value. An unknown enum and an unknown
// value both give nullopt.
std::optional<int> MessageRuntime::enumNumber(std::string_view enumFullName,
                                              std::string_view valueName) const {
    const pb::EnumDescriptor* type = pool_.FindEnumTypeByName(std::string(enumFullName));
    if (type == nullptr) {
        return std::nullopt;
    }
    const pb::EnumValueDescriptor* value = type->FindValueByName(std::string(valueName));
    return value == nullptr ? std::nullopt : std::optional<int>(value->number());
}

Outcome<Value::binary_t> MessageRuntime::encode(std::string_view typeName, const Value& value) {
    TypeEntry* entry = findEntry(typeName);
    if (entry == nullptr) {
        return {std::nullopt, "unknown message type '" + std::string(typeName) + "'"};
    }
    const std::unique_ptr<pb::Message> made(entry->prototype->New());
    pb::Message& message = *made;
    // An empty text from valueToMessage() means success.
    if (std::string error = valueToMessage(value, message); !error.empty()) {
        return {std::nullopt, std::move(error)};
    }
    // Serializing to an array does not check proto2 required fields, so a message lacking one must
    // be stopped here.
    if (!message.IsInitialized()) {
        return {std::nullopt,
                "cannot encode " + std::string(typeName) +
                    ": missing required fields: " + message.InitializationErrorString()};
    }
    // This call also stores the sizes of nested messages, which SerializeWithCachedSizesToArray()
    // relies on. The message must not change between the two.
    const std::size_t size = message.ByteSizeLong();
    if (size > INT_MAX) {
        return {std::nullopt, "cannot encode " + std::string(typeName) + ": it exceeds 2 GiB"};
    }
    Value::binary_t bytes;
    bytes.resize(size);
    // Log lines written during serialization are collected here and dropped; they do not make
    // encode() fail.
    std::string ignored;
    const LogCapture capture(ignored);
    message.SerializeWithCachedSizesToArray(bytes.data());
    return {std::move(bytes), {}};
}

Outcome<std::unique_ptr<pb::Message>> MessageRuntime::parse(std::string_view typeName,
                                                            std::string_view bytes) {
    TypeEntry* entry = findEntry(typeName);
    if (entry == nullptr) {
        return {std::nullopt, "unknown message type '" + std::string(typeName) + "'"};
    }
    std::unique_ptr<pb::Message> message(entry->prototype->New());
    std::string reason;
    bool parsed = false;
    // Larger input skips the parser, whose size is an int, and ends in the same error with no
    // reason added.
    if (bytes.size() <= INT_MAX) {
        const LogCapture capture(reason);
        // Parsing also fails when a required field is missing; what libprotobuf logs about it
        // becomes the reason in the error.
        parsed = message->ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
    }
    if (!parsed) {
        return {std::nullopt, "cannot decode " + std::string(typeName) +
                                  ": not a valid encoding (" + std::to_string(bytes.size()) +
                                  " bytes)" + (reason.empty() ? "" : ": " + reason)};
    }
    return {std::move(message), {}};
}

// Tries the direct wire decoder first. When it gives no value, or the type is unknown, parse()
// decides: it yields either a message to convert or the error text.
Outcome<Value> MessageRuntime::decode(std::string_view typeName, std::string_view bytes) {
    if (const TypeEntry* entry = findEntry(typeName)) {
        if (std::optional<Value> direct = decodeWireDirect(entry->descriptor, bytes)) {
            return {std::move(direct), {}};
        }
    }
    auto parsed = parse(typeName, bytes);
    if (!parsed) {
        return {std::nullopt, std::move(parsed.error)};
    }
    return {messageToValue(**parsed.value), {}};
}

// Works as decode() does but fills the caller's value; an empty string means success.
std::string MessageRuntime::decodeInto(std::string_view typeName, std::string_view bytes,
                                       Value& value) {
    if (const TypeEntry* entry = findEntry(typeName)) {
        if (decodeWireInto(entry->descriptor, bytes, value)) {
            return {};
        }
    }
    auto parsed = parse(typeName, bytes);
    if (!parsed) {
        return std::move(parsed.error);
    }
    value = messageToValue(**parsed.value);
    return {};
}

// Splits an envelope into its type and payload without decoding the inner message. The direct path
// captures both fields from the wire; the fallback parses the whole envelope.
Outcome<MessageRuntime::Envelope> MessageRuntime::decodeEnvelope(std::string_view envelopeType,
                                                                 std::string_view bytes) {
    if (const TypeEntry* entry = findEntry(envelopeType)) {
        CapturedField fields[] = {{entry->payload, {}, {}}, {numericType(entry->type), {}, {}}};
        if (std::optional<Value> rest = decodeWireDirect(entry->descriptor, bytes, fields)) {
            Envelope envelope;
            envelope.type = std::move(fields[1].value);
            // A `type` field that numericType() turns down, such as a string, is not captured and
            // is taken from the decoded rest instead.
            if (const auto type = rest->find("type"); type != rest->end()) {
                envelope.type = std::move(*type);
            }
            // `storage` stays empty on this path, so the envelope does not own its payload. The
            // input bytes must outlive the use of the view.
            envelope.payload = fields[0].view;
            envelope.declaresPayload = entry->payload != nullptr;
            return {std::move(envelope), {}};
        }
    }
    auto parsed = parse(envelopeType, bytes);
    if (!parsed) {
        return {std::nullopt, std::move(parsed.error)};
    }
    const pb::Message& message = **parsed.value;
    const pb::Descriptor* descriptor = message.GetDescriptor();
    Envelope envelope;
    if (const pb::FieldDescriptor* type = descriptor->FindFieldByName("type")) {
        envelope.type = fieldToValue(message, type);
    }
    const pb::FieldDescriptor* payload = payloadField(descriptor);
    envelope.declaresPayload = payload != nullptr;
    // An unset payload leaves the view empty while declaresPayload is still true, which tells it
    // from a type without such a field.
    if (payload != nullptr && message.GetReflection()->HasField(message, payload)) {
        // The parsed message dies on return, so the payload is copied. The string is held on the
        // heap because moving a short std::string can move its characters, which would leave the
        // view dangling once the envelope is moved.
        envelope.storage =
            std::make_unique<std::string>(message.GetReflection()->GetString(message, payload));
        envelope.payload = *envelope.storage;
    }
    return {std::move(envelope), {}};
}

bool MessageRuntime::declaresPayload(std::string_view envelopeType) {
    // An unknown type gives false, the same as a known type without a usable payload field.
    const TypeEntry* entry = findEntry(envelopeType);
    return entry != nullptr && entry->payload != nullptr;
}

}  // namespace playdock
