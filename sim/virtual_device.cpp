/*
 * Forwards the public calls to the DeviceEngine it owns, which keeps the engine's type out of the
 * header. A typical method picks one part of the engine, such as the parameter store, the recorder
 * or the bootloader, and passes the call on, so no device state is held here. Service parameters
 * are reached through serviceKey() and VexaCom values through vexaKey(), in the same store. The
 * raw accessors carry the 32-bit pattern as it is; the value accessors convert it by the type in
 * the parameter's definition.
 */
#include "sim/virtual_device.h"

#include "sim/device_engine.h"
#include "sim/device_parameters.h"

namespace soltara::sim {

// The options move into the engine, and ptyPath() and options() read them back from there, so
// there is no second copy to keep in step.
VirtualDevice::VirtualDevice(DeviceOptions options)
    : engine_(std::make_unique<DeviceEngine>(std::move(options)))
{}

// Defined here and not in the header, because unique_ptr needs the complete DeviceEngine type to
// delete it.
VirtualDevice::~VirtualDevice() = default;

bool VirtualDevice::start(QString* error) { return engine_->start(error); }

void VirtualDevice::stop() { engine_->stop(); }

bool VirtualDevice::isRunning() const { return engine_->isRunning(); }

quint16 VirtualDevice::tcpPort() const { return engine_->tcpPort(); }

// Comes from the options, so it stays the same while unplugged; ptySlavePath() is the one that
// turns empty.
QString VirtualDevice::ptyPath() const { return engine_->options().ptyLink; }

QString VirtualDevice::ptySlavePath() const { return engine_->ptySlavePath(); }

// Derived from the slave path instead of a flag, so it follows unplug() and replug() by itself.
bool VirtualDevice::isPlugged() const { return !ptySlavePath().isEmpty(); }

void VirtualDevice::unplug() { engine_->unplug(); }

bool VirtualDevice::replug(QString* error) { return engine_->replug(error); }

std::optional<std::uint32_t> VirtualDevice::parameterRaw(std::uint32_t id, std::uint8_t instance) const
{
    return engine_->parameterStore().raw(serviceKey(id, instance));
}

std::optional<double> VirtualDevice::parameterValue(std::uint32_t id, std::uint8_t instance) const
{
    const ParameterStore& store = engine_->parameterStore();
    const auto definition = store.definition(serviceKey(id, instance));
    const auto raw = store.raw(serviceKey(id, instance));
    // The bits mean nothing without the type, so a missing definition gives no value, just as
    // missing bits do.
    if (!definition || !raw) {
        return std::nullopt;
    }
    return ParameterStore::decode(definition->type, *raw);
}

// Uses the store's force() where a write from the link uses write(), so even a read-only parameter
// can be set.
bool VirtualDevice::setParameterRaw(std::uint32_t id, std::uint8_t instance, std::uint32_t raw)
{
    return engine_->parameterStore().force(serviceKey(id, instance), raw);
}

bool VirtualDevice::setParameterValue(std::uint32_t id, std::uint8_t instance, double value)
{
    ParameterStore& store = engine_->parameterStore();
    const auto definition = store.definition(serviceKey(id, instance));
    // For an unknown parameter the && stops before the type is read, and the result is false.
    return definition && store.force(definition->key, ParameterStore::encode(definition->type, value));
}

// Asks the table and not the store, so a row with a read callback gives its computed value, as it
// does over the link.
std::optional<std::uint32_t> VirtualDevice::vexaParameterRaw(std::uint16_t id, std::uint8_t instance) const
{
    return engine_->vexaTable().read(id, instance);
}

// Goes straight to the store, past VexaTable::write(), so the row's write callback is not called
// here. For a row with a read callback, vexaParameterRaw() goes on returning the computed value,
// whatever is stored here.
bool VirtualDevice::setVexaParameterRaw(std::uint16_t id, std::uint8_t instance, std::uint32_t raw)
{
    return engine_->parameterStore().force(vexaKey(id, instance), raw);
}

void VirtualDevice::setError(int number, int instance, std::uint32_t parameter)
{
    ParameterStore& store = engine_->parameterStore();
    store.setValue(serviceKey(pid::kErrorNumber), number);
    store.setValue(serviceKey(pid::kErrorInstance), instance);
    // The parameter id is stored as raw bits, while number and instance go through setValue() as
    // numbers.
    store.force(serviceKey(pid::kErrorParameter), parameter);
    engine_->requestLog().note(QStringLiteral("error %1 raised").arg(number));
}

// Passes all three zeros, because the default instance of setError() is 1 and would otherwise be
// stored.
void VirtualDevice::clearError() { setError(0, 0, 0); }

DeviceStatus VirtualDevice::deviceStatus() const { return engine_->status(); }

// Read from the store at each call and not from the options, so it shows an address changed at run
// time.
int VirtualDevice::address() const
{
    return static_cast<int>(engine_->parameterStore().value(serviceKey(pid::kDeviceAddress)));
}

std::uint32_t VirtualDevice::lineSpeed() const { return engine_->lineSpeed(); }

bool VirtualDevice::isResetting() const { return engine_->isResetting(); }

// Hands over the whole span in one step() call; dividing it into smaller steps is left to the
// plant model.
void VirtualDevice::advancePlant(double seconds) { engine_->plantModel().step(seconds); }

FailureModes VirtualDevice::failureModes() const { return engine_->failureInjector().modes(); }

void VirtualDevice::setFailureModes(const FailureModes& modes) { engine_->failureInjector().setModes(modes); }

void VirtualDevice::reseed(std::uint32_t seed) { engine_->failureInjector().reseed(seed); }

void VirtualDevice::setBootloaderErrors(BootloaderStep step, std::uint32_t flags)
{
    engine_->bootloader().setErrors(step, flags);
}

// Returned by value, so the caller holds a snapshot that later downloads do not change.
std::map<std::uint32_t, std::uint8_t> VirtualDevice::bootloaderImage() const
{
    return engine_->bootloader().image();
}

int VirtualDevice::bootloaderRecordCount() const { return engine_->bootloader().recordCount(); }

int VirtualDevice::bootCount() const { return engine_->bootloader().bootCount(); }

// Status, line and page count are separate calls, so while a table runs two of them can describe
// different moments.
int VirtualDevice::lookupTableStatus() const { return engine_->lookupTable().status(); }

std::size_t VirtualDevice::lookupTableLine() const { return engine_->lookupTable().line(); }

int VirtualDevice::lookupTablePagesAccepted() const { return engine_->lookupTable().pagesAccepted(); }

std::optional<TableRecord> VirtualDevice::lookupTableRecord(std::size_t index) const
{
    return engine_->lookupTable().record(index);
}

void VirtualDevice::setLookupTableBusy(int pages, int analyses)
{
    engine_->lookupTable().setBusy(pages, analyses);
}

std::uint16_t VirtualDevice::recorderPosition() const { return engine_->recorder().position(); }

int VirtualDevice::recorderRate() const { return engine_->recorder().rateHz(); }

void VirtualDevice::setRecorderLag(int instance, int samples)
{
    engine_->recorder().setLag(instance, samples);
}

std::optional<float> VirtualDevice::recorderSample(int instance, std::uint16_t index) const
{
    return engine_->recorder().sample(instance, index);
}

int VirtualDevice::recordMode() const { return engine_->recorder().mode(); }

void VirtualDevice::setRecordMode(int mode) { engine_->recorder().setMode(mode); }

// Status and progress are fetched separately too, so a run may move on between the two calls.
int VirtualDevice::tuningStatus() const { return engine_->autoTuning().status(); }

float VirtualDevice::tuningProgress() const { return engine_->autoTuning().progress(); }

int VirtualDevice::tuningModel() const { return engine_->autoTuning().model(); }

int VirtualDevice::tuningStarts() const { return engine_->autoTuning().starts(); }

void VirtualDevice::forceTuningStatus(std::optional<int> status)
{
    engine_->autoTuning().forceStatus(status);
}

void VirtualDevice::forceTuningProgress(std::optional<float> progress)
{
    engine_->autoTuning().forceProgress(progress);
}

QStringList VirtualDevice::requestLog() const { return engine_->requestLog().lines(); }

void VirtualDevice::clearRequestLog() { engine_->requestLog().clear(); }

// Hands on a reference without copying, so it must not be used after this device is destroyed.
const DeviceOptions& VirtualDevice::options() const { return engine_->options(); }

}  // namespace soltara::sim
