import { useState } from "preact/hooks";
import { CodeForm } from "./code-form";
import { SignInForm } from "./sign-in-form";

interface AccountScreenProps {
  notice: string | null;
}

/** Sign-in and the one-time code are two steps of one screen that share the typed e-mail. */
export function AccountScreen({ notice }: AccountScreenProps) {
  const [step, setStep] = useState<"password" | "code">("password");
  const [email, setEmail] = useState("");
  const [error, setError] = useState<string | null>(null);

  if (step === "code") {
    return (
      <CodeForm
        email={email}
        onSessionExpired={(message) => {
          setError(message);
          setStep("password");
        }}
        onBack={() => {
          setError(null);
          setStep("password");
        }}
      />
    );
  }
  return (
    <SignInForm
      email={email}
      onEmailChange={setEmail}
      notice={notice}
      error={error}
      onErrorChange={setError}
      onCodeRequired={() => setStep("code")}
    />
  );
}
