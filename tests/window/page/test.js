// Exercises the shell from inside its own page; every finding goes back as a "report".
const gx = window.webkit.messageHandlers.gx;
const post = (command, args) => gx.postMessage({ command, args });
const report = (what, value) => post("report", { what, value: value ?? null });

report("settings", window.gxSettings);
report("inline_script_ran", window.inlineRan === true);
let states = 0;
window.addEventListener("gx:state", (event) => report(++states === 1 ? "state" : `state_${states}`, event.detail));

document.getElementById("link").addEventListener("click", () => setTimeout(() => report("after_link", location.href), 500));
document.getElementById("popup").addEventListener("click", () => {
  window.open("https://glyphix.example/popup");
  setTimeout(() => report("after_popup", location.href), 500);
});

(async () => {
  report("echo", await post("echo", { n: 1, text: "ไทย" }));
  report("fail", await post("fail", {}));
  report("not_object", await gx.postMessage("text"));
  report("no_command", await gx.postMessage({ args: {} }));
  // Neither a script's own navigation nor its own window.open leaves the page.
  window.open("https://glyphix.example/script-popup");
  location.href = "https://glyphix.example/script-navigation";
  setTimeout(() => report("ready", location.href), 300);
})();
